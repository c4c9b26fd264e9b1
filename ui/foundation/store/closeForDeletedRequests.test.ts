// @vitest-environment node
import { describe, expect, it } from "vitest";
import { createRequestDraft } from "../model";
import { makeTestStore } from "../appStore/testStore";
import { initialRequestTabId } from "./tabsSlice";
import { closeForDeletedRequests } from "./closeForDeletedRequests";

function storeWithTabs() {
  const store = makeTestStore();
  const draft = (id: string, collectionId?: string) => ({ ...createRequestDraft(id), id, ...(collectionId ? { collectionId } : {}) });
  store.dispatch({ type: "tabs/addTab", payload: { id: "t-req", requestId: "req-1" } });
  store.dispatch({ type: "request/initDraft", payload: { tabId: "t-req", request: draft("req-1") } });
  store.dispatch({ type: "tabs/addTab", payload: { id: "t-draft" } });
  store.dispatch({ type: "request/initDraft", payload: { tabId: "t-draft", request: draft("unsaved", "folder-9") } });
  store.dispatch({ type: "tabs/addTab", payload: { id: "t-other", requestId: "req-2" } });
  store.dispatch({ type: "request/initDraft", payload: { tabId: "t-other", request: draft("req-2") } });
  store.dispatch({ type: "response/setResponse", payload: { tabId: "t-req", response: { status: 200 } } });
  store.dispatch({ type: "scriptExecution/setScriptRunning", payload: { tabId: "t-req", running: true } });
  return store;
}

describe("tabs/closeForDeletedRequests", () => {
  it("closes tabs showing a deleted request or holding a draft of a deleted folder, with their data", async () => {
    const store = storeWithTabs();
    const closed = await store.dispatch(closeForDeletedRequests({ requestIds: ["req-1", ""], folderIds: ["folder-9"] })).unwrap();
    expect(closed).toEqual(["t-req", "t-draft"]);
    const state = store.getState();
    expect(state.tabs.tabs.map((tab) => tab.id)).toEqual([initialRequestTabId, "t-other"]);
    expect(Object.keys(state.request.drafts).sort()).toEqual([initialRequestTabId, "t-other"].sort());
    expect(state.response.responses).toEqual({});
    expect(state.scriptExecution.byTab).toEqual({});
  });

  it("with only empty ids closes nothing", async () => {
    const store = storeWithTabs();
    await expect(store.dispatch(closeForDeletedRequests({ requestIds: [""] })).unwrap()).resolves.toEqual([]);
    expect(store.getState().tabs.tabs).toHaveLength(4);
  });

  it("gives the fall-back tab a draft when every tab closed", async () => {
    const store = makeTestStore();
    const ownId = store.getState().request.drafts[initialRequestTabId].id;
    await store.dispatch(closeForDeletedRequests({ requestIds: [ownId] }));
    const { tabs, request } = store.getState();
    expect(tabs.tabs).toHaveLength(1);
    expect(tabs.tabs[0].id).not.toBe(initialRequestTabId);
    expect(request.drafts[tabs.tabs[0].id].name).toBe("Untitled Request");
  });
});
