import { createBridgeTransport, isBridge } from "./bridgeTransport";
import { createTestTransport, tokenFromSearch } from "./testTransport";
import { windowLabelFromSearch, type Transport } from "./transport";

/** The text every host call fails with in a plain browser. */
export const NO_HOST_ERROR = "Not running inside the Korvane desktop host";

export interface HostEnvironment {
  /** The page's global object (window). */
  global: { __KORVANE_BRIDGE__?: unknown; EventSource?: typeof EventSource; fetch?: typeof fetch };
  location: { origin: string; search: string };
}

// The desktop window's bridge wins over a token in the address: a token only
// means something to the loopback test host.
export function selectTransport(env: HostEnvironment): Transport {
  const bridge = env.global.__KORVANE_BRIDGE__;
  if (isBridge(bridge)) return createBridgeTransport(bridge, env.location.search);

  const token = tokenFromSearch(env.location.search);
  if (token && env.global.fetch) {
    return createTestTransport(token, {
      origin: env.location.origin,
      search: env.location.search,
      fetch: env.global.fetch.bind(env.global),
      EventSource: env.global.EventSource,
    });
  }
  return createNoHostTransport(windowLabelFromSearch(env.location.search));
}

function createNoHostTransport(windowLabel: string): Transport {
  return {
    kind: "none",
    windowLabel,
    invoke: () => Promise.reject(NO_HOST_ERROR),
    invokeUnread: () => Promise.reject(NO_HOST_ERROR),
    listen: () => () => {},
  };
}
