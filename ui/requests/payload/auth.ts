import type { KeyValueEntry, RequestAuth } from "../../foundation/model";

/** Shown as the send's error when basic credentials cannot be encoded. */
export const BASIC_AUTH_LATIN1_ERROR =
  "Basic auth username and password may only contain Latin-1 characters (up to U+00FF)";

// btoa takes each character as one byte and throws a DOMException for others;
// the message it carries says nothing about which field is at fault.
function basicCredentials(username: string, password: string): string {
  const text = `${username}:${password}`;
  for (let i = 0; i < text.length; i += 1) {
    if (text.charCodeAt(i) > 0xff) throw new Error(BASIC_AUTH_LATIN1_ERROR);
  }
  return btoa(text);
}

const row = (id: string, key: string, value: string): KeyValueEntry => ({ id, key, value, enabled: true });

const text = (value: unknown): string => (typeof value === "string" ? value : "");

const isAuthorization = (header: KeyValueEntry): boolean => (header.key ?? "").toLowerCase() === "authorization";

/**
 * The header rows with the authentication rendered. When the auth writes an
 * Authorization header, every typed Authorization row is dropped so only one
 * goes out; when it writes none (none, or inherit resolving to none), a typed
 * row is the user's own credential and goes out as written. Throws for basic
 * credentials beyond Latin-1.
 */
export function applyAuthHeaders(headers: readonly KeyValueEntry[], auth: RequestAuth | undefined): KeyValueEntry[] {
  const added = authHeaderRows(auth);
  const rows = added.some(isAuthorization) ? headers.filter((header) => !isAuthorization(header)) : [...headers];
  return [...rows, ...added];
}

function authHeaderRows(auth: RequestAuth | undefined): KeyValueEntry[] {
  const rows: KeyValueEntry[] = [];
  switch (auth?.type) {
    case "bearer":
      if (text(auth.bearer?.token) !== "") rows.push(row("auth-bearer", "Authorization", `Bearer ${auth.bearer!.token}`));
      break;
    case "basic":
      if (auth.basic) {
        rows.push(row("auth-basic", "Authorization", `Basic ${basicCredentials(text(auth.basic.username), text(auth.basic.password))}`));
      }
      break;
    case "apikey":
      if (auth.apikey?.addTo === "header" && text(auth.apikey.key) !== "") {
        rows.push(row("auth-apikey", auth.apikey.key, text(auth.apikey.value)));
      }
      break;
    case "jwt":
      if (text(auth.jwt?.token) !== "") rows.push(row("auth-jwt", "Authorization", `Bearer ${auth.jwt!.token}`));
      break;
    case "custom":
      if (text(auth.custom?.key) !== "") rows.push(row("auth-custom", auth.custom!.key, text(auth.custom!.value)));
      break;
    case "oauth2":
      if (text(auth.oauth2?.accessToken) !== "") rows.push(row("auth-oauth2", "Authorization", `Bearer ${auth.oauth2!.accessToken}`));
      break;
    default:
      break;
  }
  return rows;
}

/** The id of the parameter row that carries an API key sent in the query. */
export const AUTH_QUERY_ROW_ID = "auth-apikey-query";

/** The parameter rows with an API key meant for the query added last. */
export function applyAuthQuery(params: readonly KeyValueEntry[], auth: RequestAuth | undefined): KeyValueEntry[] {
  const rows = [...params];
  if (auth?.type === "apikey" && auth.apikey?.addTo === "query" && text(auth.apikey.key) !== "") {
    rows.push(row(AUTH_QUERY_ROW_ID, auth.apikey.key, text(auth.apikey.value)));
  }
  return rows;
}
