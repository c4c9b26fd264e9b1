import { hostTransportKind } from "../../foundation/host";

/** The base addresses of the hosting service's REST API and of its raw-file downloads, without a trailing "/". */
export interface GitHubServiceAddresses {
  api: string;
  raw: string;
}

export const GITHUB_SERVICE_ADDRESSES: Readonly<GitHubServiceAddresses> = Object.freeze({
  api: "https://api.github.com",
  raw: "https://raw.githubusercontent.com",
});

/** Query keys of the page's address that point the hosted scan at stand-ins. */
export const API_OVERRIDE_PARAM = "scanApiBase";
export const RAW_OVERRIDE_PARAM = "scanRawBase";

function withoutTrailingSlash(address: string): string {
  let end = address.length;
  while (end > 0 && address[end - 1] === "/") end--;
  return address.slice(0, end);
}

/**
 * The compiled-in addresses. A page of the loopback test host may name
 * stand-ins in its own query; the desktop window never reads them, so a
 * token typed there goes only to the service.
 */
export function githubServiceAddresses(search: string = globalThis.location?.search ?? ""): GitHubServiceAddresses {
  if (hostTransportKind() !== "test") return { ...GITHUB_SERVICE_ADDRESSES };
  const query = new URLSearchParams(search);
  return {
    api: withoutTrailingSlash(query.get(API_OVERRIDE_PARAM) || GITHUB_SERVICE_ADDRESSES.api),
    raw: withoutTrailingSlash(query.get(RAW_OVERRIDE_PARAM) || GITHUB_SERVICE_ADDRESSES.raw),
  };
}
