// For tests of modules that call the host: a fake desktop bridge on the
// page's global object, where the host's start-up script puts the real one.
// The transport is picked on first use, so a test installs the bridge before
// it loads the module under test (after `vi.resetModules()`).
import type { KorvaneBridge } from "./bridgeTransport";

export type FakeBridge = Pick<KorvaneBridge, "invoke"> & Partial<KorvaneBridge>;

/** Puts a bridge in place that answers with `invoke` and delivers no events unless given `listen`. */
export function installFakeBridge(bridge: FakeBridge): void {
  window.__KORVANE_BRIDGE__ = { listen: () => () => {}, ...bridge };
}

/** Takes the fake bridge away again. */
export function removeFakeBridge(): void {
  delete window.__KORVANE_BRIDGE__;
}
