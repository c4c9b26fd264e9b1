import { configureStore } from "@reduxjs/toolkit";
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { createFolderRow, ensureDefaultWorkspace, getDb, loadSettings } from "../ui/foundation/db";
import type { AppDispatch } from "../ui/foundation/store/rootState";
import {
  buildCookieHeader,
  clearJarCookies,
  cookiesForUrl,
  deleteJarCookiesByDomain,
  cookiesReducer,
  ingestSetCookies,
  listCookies,
  loadCookies,
  upsertCookie,
  type CookiesState,
} from "../ui/requests/cookies";
import {
  addEnvironment,
  copyEnvironment,
  environmentsReducer,
  fetchEnvironments,
  removeEnvironment,
  saveEnvironment,
  setActiveCollectionEnvironment,
  setActiveGlobalEnvironment,
  setLiveEnvironmentVariables,
  type EnvironmentsState,
} from "../ui/requests/environments";
import { startDataHost, type DataHost } from "./support/data-host";

/*
 * The environments and the cookie jar stored through the real host: the
 * store's operations run here in Node against `korvane --serve`, and what
 * they wrote is read back from korvane.db with the sqlite3 shell.
 */

let host: DataHost;

beforeAll(async () => {
  host = await startDataHost();
  await ensureDefaultWorkspace();
  const db = await getDb();
  await db.execute("INSERT INTO workspaces (id, name, created_at) VALUES (?, ?, ?)", ["other", "Other", Date.now()]);
});

afterAll(async () => {
  await host?.stop();
});

beforeEach(async () => {
  const db = await getDb();
  await db.execute("DELETE FROM environments");
  await db.execute("DELETE FROM collections");
  await db.execute("DELETE FROM cookies");
});

/** A fresh store, as a page that has just opened the workspace has. */
function openPage() {
  const store = configureStore({
    reducer: {
      environments: environmentsReducer,
      cookies: cookiesReducer,
      workspaces: () => ({ workspaces: [], activeWorkspaceId: "default-workspace", switching: false }),
    },
  });
  return {
    // The thunks are typed against the page's whole root state; this store holds the parts they read.
    dispatch: store.dispatch as unknown as AppDispatch,
    environments: () => store.getState().environments as EnvironmentsState,
    jar: () => (store.getState().cookies as CookiesState).cookies,
  };
}

const variable = (key: string, value: string) => ({ id: `${key}-row`, key, value, enabled: true });
const ISO_TIME = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z$/;

describe("environments in korvane.db", () => {
  it("stores global and collection environments and reads them back in a new page with the active choice", async () => {
    const collection = await createFolderRow("Shop");
    const page = openPage();
    const dev = await page.dispatch(addEnvironment({ name: "Dev", variables: [variable("host", "dev.test")] })).unwrap();
    await page.dispatch(addEnvironment({ name: "dev" })).unwrap();
    const local = await page.dispatch(addEnvironment({ name: "Dev", collectionId: collection.id, variables: [variable("host", "shop.test")] })).unwrap();
    await page.dispatch(setActiveGlobalEnvironment(dev.id)).unwrap();
    await page.dispatch(setActiveCollectionEnvironment({ collectionId: collection.id, environmentId: local.id })).unwrap();

    const stored = host.sqlite("SELECT name, collection_id, variables_json FROM environments ORDER BY sort_order, created_at, name");
    expect(stored).toEqual([
      { name: "Dev", collection_id: null, variables_json: JSON.stringify([variable("host", "dev.test")]) },
      { name: "dev", collection_id: null, variables_json: "[]" },
      { name: "Dev", collection_id: collection.id, variables_json: JSON.stringify([variable("host", "shop.test")]) },
    ]);
    const settingsRow = JSON.parse(host.sqlite("SELECT value_json FROM settings WHERE key = 'app'")[0].value_json as string);
    expect(settingsRow).toMatchObject({ activeGlobalEnvironmentId: dev.id, activeCollectionEnvironmentIds: { [collection.id]: local.id } });

    const reloaded = openPage();
    await reloaded.dispatch(fetchEnvironments()).unwrap();
    expect(reloaded.environments().globalEnvironments.map((env) => env.name)).toEqual(["Dev", "dev"]);
    expect(reloaded.environments().collectionEnvironments[collection.id].map((env) => env.variables)).toEqual([[variable("host", "shop.test")]]);
    expect(reloaded.environments()).toMatchObject({ activeGlobalEnvironmentId: dev.id, activeCollectionEnvironmentIds: { [collection.id]: local.id } });
  });

  it.each([
    ["creating a second Dev in the global scope", "create"],
    ["renaming another global environment to Dev", "rename"],
  ])("refuses %s and writes nothing", async (_, how) => {
    const page = openPage();
    await page.dispatch(addEnvironment({ name: "Dev" })).unwrap();
    const other = await page.dispatch(addEnvironment({ name: "Prod" })).unwrap();
    const before = host.sqlite("SELECT * FROM environments ORDER BY id");
    const attempt = how === "create" ? page.dispatch(addEnvironment({ name: "Dev" })) : page.dispatch(saveEnvironment({ id: other.id, name: "Dev" }));
    await expect(attempt.unwrap()).rejects.toBe('Environment "Dev" already exists in this scope');
    expect(host.sqlite("SELECT * FROM environments ORDER BY id")).toEqual(before);
  });

  it("saves under the stored name, and a name change, without a clash", async () => {
    const page = openPage();
    const dev = await page.dispatch(addEnvironment({ name: "Dev" })).unwrap();
    await page.dispatch(saveEnvironment({ id: dev.id, name: "Dev", variables: [variable("a", "1")] })).unwrap();
    await page.dispatch(saveEnvironment({ id: dev.id, name: "Staging" })).unwrap();
    expect(host.sqlite("SELECT name, variables_json FROM environments")).toEqual([{ name: "Staging", variables_json: JSON.stringify([variable("a", "1")]) }]);
  });

  it("names copies Dev Copy, Dev Copy 2, Dev Copy 3 and Dev Copy Copy, with fresh row ids and the stored values", async () => {
    const page = openPage();
    const dev = await page.dispatch(addEnvironment({ name: "Dev", variables: [variable("token", "stored")] })).unwrap();
    // Unsaved edits stay out of the copies.
    page.dispatch(setLiveEnvironmentVariables({ envId: dev.id, variables: [variable("token", "live")] }));
    const first = await page.dispatch(copyEnvironment(dev.id)).unwrap();
    await page.dispatch(copyEnvironment(dev.id)).unwrap();
    await page.dispatch(copyEnvironment(dev.id)).unwrap();
    await page.dispatch(copyEnvironment(first.id)).unwrap();
    expect(host.sqlite("SELECT name FROM environments ORDER BY name").map((row) => row.name)).toEqual(["Dev", "Dev Copy", "Dev Copy 2", "Dev Copy 3", "Dev Copy Copy"]);
    expect(first.variables).toEqual([{ ...variable("token", "stored"), id: expect.any(String) }]);
    expect(first.variables[0].id).not.toBe(dev.variables[0].id);
    expect(page.environments().selectedEnvironmentId).not.toBe(dev.id);
  });

  it("deleting the active global environment clears the choice in the settings row", async () => {
    const page = openPage();
    const dev = await page.dispatch(addEnvironment({ name: "Dev" })).unwrap();
    await page.dispatch(setActiveGlobalEnvironment(dev.id)).unwrap();
    await page.dispatch(removeEnvironment(dev.id)).unwrap();
    expect(host.sqlite("SELECT COUNT(*) AS n FROM environments")).toEqual([{ n: 0 }]);
    expect((await loadSettings()).activeGlobalEnvironmentId).toBeNull();
    expect(page.environments().activeGlobalEnvironmentId).toBeNull();
  });

  it("loads a row whose variables are not a list as an empty environment beside the others", async () => {
    const db = await getDb();
    const page = openPage();
    await page.dispatch(addEnvironment({ name: "Good", variables: [variable("a", "1")] })).unwrap();
    for (const [id, text] of [["damaged-object", '{"a":1}'], ["damaged-text", "{oops"], ["empty", ""]]) {
      await db.execute(
        "INSERT INTO environments (id, workspace_id, collection_id, name, variables_json, sort_order, created_at, updated_at) VALUES (?, ?, NULL, ?, ?, 0, 0, 0)",
        [id, "default-workspace", id, text],
      );
    }
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    await page.dispatch(fetchEnvironments()).unwrap();
    expect(page.environments().globalEnvironments.map((env) => [env.name, env.variables.length])).toEqual([
      ["damaged-object", 0],
      ["damaged-text", 0],
      ["empty", 0],
      ["Good", 1],
    ]);
    expect(warn).toHaveBeenCalledTimes(2);
    warn.mockRestore();
  });
});

describe("the cookie jar in korvane.db", () => {
  it("takes in a response's Set-Cookie headers, stores ISO-8601 times and sends them again after a reload", async () => {
    const page = openPage();
    vi.spyOn(console, "info").mockImplementation(() => undefined);
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const url = "https://api.example.com/v1/users";
    await page
      .dispatch(
        ingestSetCookies({
          setCookies: [
            { url, value: "sid=abc; Path=/; Secure; HttpOnly; SameSite=lax; Max-Age=3600" },
            { url, value: "pref=dark; Domain=example.com; Path=/; Expires=Wed, 01 Jan 2031 00:00:00 GMT" },
            { url, value: "scoped=1" },
            { url, value: "tracker=1; Domain=com" },
          ],
        }),
      )
      .unwrap();

    const rows = host.sqlite("SELECT * FROM cookies ORDER BY name");
    expect(rows.map((row) => [row.name, row.domain, row.path, row.secure, row.http_only, row.same_site, row.workspace_id])).toEqual([
      ["pref", ".example.com", "/", 0, 0, null, "default-workspace"],
      ["scoped", "api.example.com", "/v1", 0, 0, null, "default-workspace"],
      ["sid", "api.example.com", "/", 1, 1, "Lax", "default-workspace"],
    ]);
    for (const row of rows) {
      expect(row.created_at).toMatch(ISO_TIME);
      expect(row.updated_at).toMatch(ISO_TIME);
    }
    // The cookie for a whole top-level domain was refused.
    expect(warn).toHaveBeenCalledWith("[korvane] skip Set-Cookie: parse failed");
    expect(rows[0].expires).toBe("2031-01-01T00:00:00.000Z");
    expect(rows[2].expires).toMatch(ISO_TIME);

    const reloaded = openPage();
    await reloaded.dispatch(loadCookies()).unwrap();
    expect(buildCookieHeader(cookiesForUrl(reloaded.jar(), "https://api.example.com/v1/x"))).toBe("scoped=1; sid=abc; pref=dark");
    expect(buildCookieHeader(cookiesForUrl(reloaded.jar(), "http://www.example.com/"))).toBe("pref=dark");
  });

  it("a Max-Age of 0 removes the stored cookie of the same domain, name and path", async () => {
    const page = openPage();
    vi.spyOn(console, "info").mockImplementation(() => undefined);
    const url = "http://127.0.0.1/app";
    await page.dispatch(ingestSetCookies({ setCookies: [{ url, value: "a=1" }, { url, value: "b=2" }] })).unwrap();
    await page.dispatch(ingestSetCookies({ setCookies: [{ url, value: "a=gone; Max-Age=0" }] })).unwrap();
    expect(host.sqlite("SELECT name FROM cookies")).toEqual([{ name: "b" }]);
    expect(page.jar().map((cookie) => cookie.name)).toEqual(["b"]);
  });

  it("two overlapping intakes of one cookie both succeed and keep one row", async () => {
    vi.spyOn(console, "info").mockImplementation(() => undefined);
    const first = openPage();
    const second = openPage();
    const url = "http://127.0.0.1/";
    const results = await Promise.allSettled([
      first.dispatch(ingestSetCookies({ setCookies: [{ url, value: "sid=first" }, { url, value: "x=1" }] })).unwrap(),
      second.dispatch(ingestSetCookies({ setCookies: [{ url, value: "sid=second" }, { url, value: "y=1" }] })).unwrap(),
    ]);
    expect(results.map((result) => result.status)).toEqual(["fulfilled", "fulfilled"]);
    expect(host.sqlite("SELECT name FROM cookies ORDER BY name").map((row) => row.name)).toEqual(["sid", "x", "y"]);
  });

  it("never moves a cookie of another workspace, whatever id it is given", async () => {
    const theirs = await upsertCookie({ domain: "example.com", name: "sid", value: "theirs" }, "other");
    await expect(upsertCookie({ id: theirs.id, domain: "example.com", name: "sid", value: "mine" }, "default-workspace")).rejects.toBeDefined();
    expect(host.sqlite("SELECT id, value, workspace_id FROM cookies")).toEqual([{ id: theirs.id, value: "theirs", workspace_id: "other" }]);
    expect(await listCookies("default-workspace")).toEqual([]);
  });

  it("an edit by id keeps the row and its first store time, and one onto another cookie's identity fails", async () => {
    const first = await upsertCookie({ domain: "Example.COM", name: " sid ", value: "1", path: "" });
    const other = await upsertCookie({ domain: "example.com", name: "other", value: "2" });
    await new Promise((resolve) => setTimeout(resolve, 5));
    const edited = await upsertCookie({ id: first.id, domain: "example.com", name: "sid", value: "changed", secure: true });
    expect(edited).toMatchObject({ id: first.id, createdAt: first.createdAt, value: "changed", secure: true });
    expect(edited.updatedAt > first.updatedAt).toBe(true);
    expect(host.sqlite("SELECT id, domain, name, path, value, secure, created_at FROM cookies").filter((row) => row.id === first.id)).toEqual([
      { id: first.id, domain: "example.com", name: "sid", path: "/", value: "changed", secure: 1, created_at: first.createdAt },
    ]);
    await expect(upsertCookie({ id: other.id, domain: "example.com", name: "sid", value: "clash" })).rejects.toMatch(/UNIQUE/);
    expect(host.sqlite("SELECT name, value FROM cookies ORDER BY name")).toEqual([
      { name: "other", value: "2" },
      { name: "sid", value: "changed" },
    ]);
  });

  it("deleting a domain and clearing the jar touch only the workspace's own cookies", async () => {
    const page = openPage();
    await upsertCookie({ domain: ".example.com", name: "a", value: "1" });
    await upsertCookie({ domain: "example.com", name: "b", value: "1" });
    await upsertCookie({ domain: ".example.com", name: "a", value: "theirs" }, "other");
    await page.dispatch(loadCookies()).unwrap();
    await page.dispatch(deleteJarCookiesByDomain(".EXAMPLE.com")).unwrap();
    expect(page.jar().map((cookie) => cookie.name)).toEqual(["b"]);
    await page.dispatch(clearJarCookies()).unwrap();
    expect(page.jar()).toEqual([]);
    expect(host.sqlite("SELECT name, value, workspace_id FROM cookies")).toEqual([{ name: "a", value: "theirs", workspace_id: "other" }]);
  });

  it("stores quotes and SQL in names and values as plain text", async () => {
    const name = "a'b";
    const value = "x'); DROP TABLE cookies; --";
    await upsertCookie({ domain: "example.com", name, value });
    expect(host.sqlite("SELECT name, value FROM cookies")).toEqual([{ name, value }]);
  });

  it("refuses a cookie without domain or name before writing", async () => {
    await expect(upsertCookie({ domain: "  ", name: "a", value: "" })).rejects.toThrow("Cookie domain is required");
    await expect(upsertCookie({ domain: "example.com", name: " ", value: "" })).rejects.toThrow("Cookie name is required");
    expect(host.sqlite("SELECT COUNT(*) AS n FROM cookies")).toEqual([{ n: 0 }]);
  });
});
