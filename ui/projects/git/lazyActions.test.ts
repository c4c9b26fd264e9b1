// @vitest-environment node
import { describe, expect, it, vi } from "vitest";
import { makeTestStore } from "../../foundation/appStore/testStore";
import { requestGitStatusRefresh, requestGitUiTab } from "./lazyActions";

const loads = vi.hoisted(() => ({ refreshed: 0 }));

// The status refresh loads and runs; the tab's module cannot be loaded.
vi.mock("./actions/refreshStatus", () => ({
  refreshGitStatus: () => async () => {
    loads.refreshed += 1;
    return { type: "git/refreshStatus/fulfilled", payload: null, meta: { requestStatus: "fulfilled" } };
  },
}));
vi.mock("./actions/openUiTab", () => {
  throw new Error("chunk missing");
});

describe("git's actions loaded on first use", () => {
  it("load on first use and settle as the thunk does, rejected when the module cannot be loaded", async () => {
    const store = makeTestStore();
    await expect(store.dispatch(requestGitStatusRefresh())).resolves.toMatchObject({ type: "git/refreshStatus/fulfilled" });
    expect(loads.refreshed).toBe(1);
    await expect(store.dispatch(requestGitUiTab())).resolves.toMatchObject({
      type: "git/openUiTab/rejected",
      meta: { requestStatus: "rejected" },
    });
  });
});
