export type CookieSameSite = "Strict" | "Lax" | "None";

/** A cookie of the jar. */
export interface CookieRecord {
  id: string;
  /** Lower case; a leading dot covers the domain and its subdomains, none only that host. */
  domain: string;
  name: string;
  value: string;
  path: string;
  /** ISO-8601 UTC with milliseconds; null for a session cookie. */
  expires: string | null;
  secure: boolean;
  httpOnly: boolean;
  sameSite: CookieSameSite | null;
  createdAt: string;
  updatedAt: string;
  workspaceId: string;
}

/** What `upsertCookie` and `normalizeCookie` take. */
export interface CookieInput {
  id?: string;
  domain: string;
  name: string;
  value: string;
  path?: string;
  expires?: string | null;
  secure?: boolean;
  httpOnly?: boolean;
  sameSite?: CookieSameSite | null;
  workspaceId?: string;
}

/** One Set-Cookie header read into its parts. */
export interface ParsedCookie {
  name: string;
  value: string;
  domain: string;
  path: string;
  expires: string | null;
  secure: boolean;
  httpOnly: boolean;
  sameSite: CookieSameSite | null;
}
