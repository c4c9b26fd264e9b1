// @vitest-environment node
import { describe, expect, it } from "vitest";
import { makeTestStore } from "../../foundation/appStore/testStore";
import "../register";
import {
  backToApiTestingConfig,
  beginApiTestingRun,
  emptyLoadTestRun,
  patchApiTestingConfig,
  setApiTestingRunSnapshot,
  setApiTestingView,
  startApiTest,
  stopApiTest,
} from ".";

describe("the apiTesting slice", () => {
  it("refuses to start with an empty URL: the message shows on the configuration pane", async () => {
    const store = makeTestStore();
    store.dispatch(setApiTestingView("results"));
    const action = await store.dispatch(startApiTest());
    expect(action.meta.requestStatus).toBe("rejected");
    expect(action.payload).toBe("Enter a request URL before running.");
    expect(store.getState().apiTesting).toMatchObject({ view: "config", lastError: "Enter a request URL before running.", running: false });
    expect(store.getState().apiTesting.run.phase).toBe("idle");
  });

  it("keeps every other field when only the URL is patched", () => {
    const store = makeTestStore();
    const before = store.getState().apiTesting.config;
    store.dispatch(patchApiTestingConfig({ url: "http://127.0.0.1:1/x" }));
    expect(store.getState().apiTesting.config).toEqual({ ...before, url: "http://127.0.0.1:1/x" });
  });

  it("switches to the results on a run's snapshots, but not on an idle one", () => {
    const store = makeTestStore();
    store.dispatch(setApiTestingRunSnapshot({ ...emptyLoadTestRun(), phase: "idle" }));
    expect(store.getState().apiTesting).toMatchObject({ view: "config", running: false });
    store.dispatch(setApiTestingRunSnapshot({ ...emptyLoadTestRun(), phase: "stopping" }));
    expect(store.getState().apiTesting).toMatchObject({ view: "results", running: true });
    store.dispatch(setApiTestingRunSnapshot({ ...emptyLoadTestRun(), phase: "cancelled" }));
    expect(store.getState().apiTesting).toMatchObject({ view: "results", running: false });
  });

  it("does not go back to the configuration while a run is active", () => {
    const store = makeTestStore();
    store.dispatch(beginApiTestingRun());
    const during = store.getState().apiTesting;
    expect(during).toMatchObject({ view: "results", resultsTab: "summary", running: true, run: { phase: "running" } });
    store.dispatch(backToApiTestingConfig());
    expect(store.getState().apiTesting).toBe(during);
  });

  it("does nothing on stop without a run", async () => {
    const store = makeTestStore();
    const before = store.getState().apiTesting;
    await store.dispatch(stopApiTest());
    expect(store.getState().apiTesting).toBe(before);
  });
});
