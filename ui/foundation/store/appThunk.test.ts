// @vitest-environment node
import { describe, expect, it, vi } from "vitest";
import { makeTestStore } from "../appStore/testStore";
import { createAppAsyncThunk, warnOnFailure } from "./appThunk";

type Api = { rejectWithValue(message: string): unknown };

// One row per way a failure can arise inside a thunk.
const failures: Array<{ name: string; work: (api: Api) => unknown; message: string }> = [
  { name: "a host call it awaits rejects with the host's text", work: () => Promise.reject("database is locked"), message: "database is locked" },
  {
    name: "it throws an error",
    work: () => {
      throw new Error("Folder not found");
    },
    message: "Folder not found",
  },
  { name: "it rejects with a value itself", work: ({ rejectWithValue }) => rejectWithValue("Workspace not found"), message: "Workspace not found" },
  { name: "a failure carries no message", work: () => Promise.reject({ code: 5 }), message: "" },
];

describe("the page's thunks", () => {
  it.each(failures)("reject with the message as a string when $name", async ({ work, message }) => {
    const thunk = createAppAsyncThunk("test/fail", async (_: void, api) => work(api) as never);
    const store = makeTestStore();
    expect(await store.dispatch(thunk())).toMatchObject({ type: "test/fail/rejected", payload: message });
    await expect(store.dispatch(thunk()).unwrap()).rejects.toBe(message);
  });

  it("log one line for a failure no view shows, and nothing for a success or a cancelled call", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const store = makeTestStore();
    const rename = createAppAsyncThunk("collections/renameFolder", async (fail: boolean) => (fail ? Promise.reject("database is locked") : "ok"));
    const silent = createAppAsyncThunk("test/silent", async () => Promise.reject({}));
    const slow = createAppAsyncThunk("test/slow", () => new Promise<string>(() => {}));

    await store.dispatch(rename(true)).then(warnOnFailure);
    await store.dispatch(rename(false)).then(warnOnFailure);
    await store.dispatch(silent()).then(warnOnFailure);
    const cancelled = store.dispatch(slow());
    cancelled.abort();
    await cancelled.then(warnOnFailure);

    // Only this test's thunks: a module the store imports may warn on its own, at a time load decides.
    const ours = warn.mock.calls.filter(([line]) => /^\[korvane\] (collections\/renameFolder|test\/)/.test(String(line)));
    expect(ours).toEqual([["[korvane] collections/renameFolder failed: database is locked"], ["[korvane] test/silent failed"]]);
  });
});
