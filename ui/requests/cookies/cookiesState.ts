import type { CookieRecord } from "./cookieTypes";

export interface CookiesState {
  /** The active workspace's jar. */
  cookies: CookieRecord[];
  /** The jar has been read at least once. */
  loaded: boolean;
  /** A `cookies/load` is running. */
  loading: boolean;
}

export function cookiesInitialState(): CookiesState {
  return { cookies: [], loaded: false, loading: false };
}
