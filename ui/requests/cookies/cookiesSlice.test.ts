// @vitest-environment node
import { beforeEach, describe, expect, it, vi } from "vitest";
import { makeTestStore } from "../../foundation/appStore/testStore";
import "../register";
import * as rows from "./cookieRows";
import { normalizeCookie } from "./cookieRules";
import { deleteJarCookiesByDomain, ingestSetCookies, loadCookies, upsertJarCookie } from "./cookieThunks";
import type { CookieInput, CookieRecord } from "./cookieTypes";

// The rows live in a list here; what is tested is what the intake and the slice do with them.
vi.mock("./cookieRows", () => ({
  listCookies: vi.fn(),
  upsertCookie: vi.fn(),
  deleteCookie: vi.fn(),
  deleteCookiesByDomain: vi.fn(),
  clearCookies: vi.fn(),
}));

let table: CookieRecord[] = [];
let nextId = 0;

beforeEach(() => {
  vi.clearAllMocks();
  table = [];
  nextId = 0;
  vi.mocked(rows.listCookies).mockImplementation(async (workspace) => table.filter((cookie) => cookie.workspaceId === workspace));
  vi.mocked(rows.upsertCookie).mockImplementation(async (input: CookieInput, workspace) => {
    const record = { ...normalizeCookie(input, input.id ?? `new-${++nextId}`), workspaceId: workspace ?? "default-workspace" };
    table = [...table.filter((cookie) => cookie.id !== record.id), record];
    return record;
  });
  vi.mocked(rows.deleteCookie).mockImplementation(async (id) => {
    table = table.filter((cookie) => cookie.id !== id);
  });
  vi.mocked(rows.deleteCookiesByDomain).mockResolvedValue(undefined);
});

function makeStore(jar: CookieRecord[] = []) {
  const store = makeTestStore({
    cookies: { cookies: jar, loaded: true, loading: false },
    workspaces: { workspaces: [], activeWorkspaceId: "ws-1", switching: false },
  });
  return { dispatch: store.dispatch, state: () => store.getState().cookies };
}

const stored = (overrides: Partial<CookieRecord>): CookieRecord => ({
  ...normalizeCookie({ domain: "localhost", name: "sid", value: "old" }, "old-id"),
  workspaceId: "ws-1",
  ...overrides,
});

describe("cookies/ingestSetCookies", () => {
  it("writes nothing for an empty list and yields the jar as it stands", async () => {
    const jar = [stored({})];
    const { dispatch, state } = makeStore(jar);
    expect(await dispatch(ingestSetCookies({ setCookies: [] })).unwrap()).toEqual(jar);
    expect(rows.upsertCookie).not.toHaveBeenCalled();
    expect(rows.listCookies).not.toHaveBeenCalled();
    expect(state().cookies).toEqual(jar);
  });

  it("stores new cookies, updates one of the same domain, name and path by its id, and reads the jar again", async () => {
    table = [stored({})];
    const { dispatch, state } = makeStore([...table]);
    const info = vi.spyOn(console, "info").mockImplementation(() => undefined);
    await dispatch(
      ingestSetCookies({ setCookies: ["sid=new", { url: "http://api.example.com/v1/users", value: "theme=dark; Path=/v1" }] }),
    ).unwrap();
    // A text entry has no URL and is read as sent by the loopback host.
    expect(rows.upsertCookie).toHaveBeenNthCalledWith(1, expect.objectContaining({ id: "old-id", domain: "localhost", name: "sid", value: "new" }), "ws-1");
    expect(rows.upsertCookie).toHaveBeenNthCalledWith(2, expect.objectContaining({ domain: "api.example.com", path: "/v1" }), "ws-1");
    expect(state().cookies.map((cookie) => [cookie.id, cookie.value])).toEqual([
      ["old-id", "new"],
      ["new-1", "dark"],
    ]);
    expect(info).toHaveBeenCalledWith("[korvane] ingested 2/2 Set-Cookie header(s); jar size=2");
  });

  it("deletes the stored cookie a Max-Age of 0 names and does not count it", async () => {
    table = [stored({}), stored({ id: "other", path: "/x" })];
    const { dispatch, state } = makeStore([...table]);
    const info = vi.spyOn(console, "info").mockImplementation(() => undefined);
    await dispatch(ingestSetCookies({ setCookies: ["sid=gone; Max-Age=0"] })).unwrap();
    expect(rows.deleteCookie).toHaveBeenCalledWith("old-id");
    expect(rows.upsertCookie).not.toHaveBeenCalled();
    expect(state().cookies.map((cookie) => cookie.id)).toEqual(["other"]);
    expect(info).toHaveBeenCalledWith("[korvane] ingested 0/1 Set-Cookie header(s); jar size=1");
  });

  it("skips unreadable entries one by one without writing any header text to the console", async () => {
    const { dispatch, state } = makeStore();
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    vi.spyOn(console, "info").mockImplementation(() => undefined);
    const missing = { url: "https://example.com/" };
    await dispatch(
      ingestSetCookies({
        setCookies: [missing, "", "session=s3cr3t; Domain=other.example", { url: "https://example.com/", value: "ok=1" }, "no-equals-s3cr3t"],
      }),
    ).unwrap();
    expect(warn.mock.calls).toEqual([
      ["[korvane] skip Set-Cookie: missing value", missing],
      ["[korvane] skip Set-Cookie: missing value", ""],
      ["[korvane] skip Set-Cookie: parse failed"],
      ["[korvane] skip Set-Cookie: parse failed"],
    ]);
    expect(JSON.stringify(warn.mock.calls)).not.toContain("s3cr3t");
    expect(state().cookies.map((cookie) => cookie.name)).toEqual(["ok"]);
  });

  it("keeps the old jar when a write fails, the earlier entries staying written", async () => {
    const { dispatch, state } = makeStore();
    vi.mocked(rows.upsertCookie).mockImplementationOnce(async (input) => {
      const record = { ...normalizeCookie(input, "first"), workspaceId: "ws-1" };
      table.push(record);
      return record;
    });
    vi.mocked(rows.upsertCookie).mockRejectedValueOnce("disk I/O error");
    await expect(dispatch(ingestSetCookies({ setCookies: ["a=1", "b=2"] })).unwrap()).rejects.toBe("disk I/O error");
    expect(table.map((cookie) => cookie.name)).toEqual(["a"]);
    expect(state().cookies).toEqual([]);
  });
});

describe("the cookies slice", () => {
  it("marks a load as running and keeps the jar when it fails", async () => {
    const { dispatch, state } = makeStore([stored({})]);
    let fail: (reason: unknown) => void = () => undefined;
    vi.mocked(rows.listCookies).mockReturnValue(new Promise((_, reject) => (fail = reject)));
    const running = dispatch(loadCookies());
    expect(state().loading).toBe(true);
    fail("no such table: cookies");
    await running;
    expect(state()).toMatchObject({ loading: false, loaded: true });
    expect(state().cookies).toHaveLength(1);
  });

  it("replaces an upserted cookie by id and appends a new one", async () => {
    const { dispatch, state } = makeStore([stored({})]);
    await dispatch(upsertJarCookie({ id: "old-id", domain: "localhost", name: "sid", value: "edited" })).unwrap();
    await dispatch(upsertJarCookie({ domain: "example.com", name: "n", value: "v" })).unwrap();
    expect(state().cookies.map((cookie) => [cookie.id, cookie.value])).toEqual([
      ["old-id", "edited"],
      ["new-1", "v"],
    ]);
  });

  it("drops the cookies of a domain the way the rows were deleted, normalised", async () => {
    const { dispatch, state } = makeStore([stored({ domain: ".example.com" }), stored({ id: "keep", domain: "example.com" })]);
    await dispatch(deleteJarCookiesByDomain(" .Example.COM ")).unwrap();
    expect(rows.deleteCookiesByDomain).toHaveBeenCalledWith(" .Example.COM ", "ws-1");
    expect(state().cookies.map((cookie) => cookie.id)).toEqual(["keep"]);
  });
});
