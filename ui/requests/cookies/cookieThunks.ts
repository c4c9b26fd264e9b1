// Deep imports on purpose: the root store imports this module, so going through
// the store's index here would close an import cycle.
import { createAppAsyncThunk, type RootState } from "../../foundation/store";
import { deleteCookie, deleteCookiesByDomain, clearCookies, listCookies, upsertCookie } from "./cookieRows";
import { cookieToInput, isCookieExpired } from "./cookieRules";
import type { CookieInput, CookieRecord } from "./cookieTypes";

function jarOf(state: RootState): CookieRecord[] {
  return state.cookies.cookies;
}

const workspaceOf = (state: RootState) => state.workspaces.activeWorkspaceId;

// Headers without a response URL are read as if a loopback host had sent them (RFC 6761).
const FALLBACK_COOKIE_URL = "https://localhost/";

export const loadCookies = createAppAsyncThunk("cookies/load", async (_: void, { getState }) => listCookies(workspaceOf(getState())));

export const upsertJarCookie = createAppAsyncThunk("cookies/upsert", async (input: CookieInput, { getState }) =>
  upsertCookie(input, workspaceOf(getState())),
);

export const deleteJarCookie = createAppAsyncThunk("cookies/delete", async (id: string) => {
  await deleteCookie(id);
  return id;
});

export const deleteJarCookiesByDomain = createAppAsyncThunk("cookies/deleteByDomain", async (domain: string, { getState }) => {
  await deleteCookiesByDomain(domain, workspaceOf(getState()));
  return domain;
});

export const clearJarCookies = createAppAsyncThunk("cookies/clearAll", async (_: void, { getState }) => {
  await clearCookies(workspaceOf(getState()));
});

/**
 * A Set-Cookie header text, or a record of the header and the URL of the
 * response that carried it (the host's `SetCookieEntry`). Fields are checked
 * one entry at a time, so one damaged entry never stops the others.
 */
export type SetCookieIntakeEntry = string | { url?: unknown; value?: unknown };

const sameIdentity = (a: Pick<CookieRecord, "domain" | "name" | "path">, b: Pick<CookieRecord, "domain" | "name" | "path">) =>
  a.domain === b.domain && a.name === b.name && a.path === b.path;

/** Takes the Set-Cookie headers of a response into the jar and gives the jar as stored afterwards. */
export const ingestSetCookies = createAppAsyncThunk(
  "cookies/ingestSetCookies",
  async ({ setCookies }: { setCookies: readonly SetCookieIntakeEntry[] }, { getState }) => {
    const state = getState();
    const working = [...jarOf(state)];
    if (setCookies.length === 0) return working;
    const { parseSetCookie } = await import("./setCookieHeader");
    const workspace = workspaceOf(state);
    let stored = 0;

    for (const entry of setCookies) {
      const header = typeof entry === "string" ? entry : entry?.value;
      const url = typeof entry === "string" ? "" : typeof entry?.url === "string" ? entry.url : "";
      if (typeof header !== "string" || header === "") {
        console.warn("[korvane] skip Set-Cookie: missing value", entry);
        continue;
      }
      const cookie = parseSetCookie(header, url || FALLBACK_COOKIE_URL);
      if (!cookie || !cookie.domain || !cookie.name) {
        // The header may carry a session secret, so its text stays out of the console.
        console.warn("[korvane] skip Set-Cookie: parse failed");
        continue;
      }
      const index = working.findIndex((candidate) => sameIdentity(candidate, cookie));
      if (isCookieExpired(cookie)) {
        if (index >= 0) {
          await deleteCookie(working[index].id);
          working.splice(index, 1);
        }
        continue;
      }
      const record = await upsertCookie(cookieToInput(cookie, index >= 0 ? working[index] : null), workspace);
      stored += 1;
      const sameId = working.findIndex((candidate) => candidate.id === record.id);
      if (sameId >= 0) working[sameId] = record;
      else working.push(record);
    }

    const jar = await listCookies(workspace);
    console.info(`[korvane] ingested ${stored}/${setCookies.length} Set-Cookie header(s); jar size=${jar.length}`);
    return jar;
  },
);
