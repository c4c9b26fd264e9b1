// @vitest-environment node
import { beforeEach, describe, expect, it, vi } from "vitest";
import { makeTestStore } from "../../foundation/appStore/testStore";
import * as db from "../../foundation/db";
import { addTab, initialRequestTabId } from "../../foundation/store";
import { saveActiveTab } from "./saveActiveTab";

// The row writer is replaced; what is tested is what the tab and the tree make of its answer.
vi.mock("../../foundation/db", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../../foundation/db")>()),
  saveRequestRow: vi.fn(),
}));

beforeEach(() => {
  vi.clearAllMocks();
});

describe("tabs/saveActiveTab", () => {
  it.each(["runner", "collection", "git"] as const)("gives null for a %s tab and stores nothing", async (kind) => {
    const store = makeTestStore();
    store.dispatch(addTab({ id: "special", kind }));
    await expect(store.dispatch(saveActiveTab("special")).unwrap()).resolves.toBeNull();
    expect(db.saveRequestRow).not.toHaveBeenCalled();
  });

  it("gives null for a tab without draft", async () => {
    const store = makeTestStore();
    store.dispatch(addTab({ id: "bare" }));
    await expect(store.dispatch(saveActiveTab("bare")).unwrap()).resolves.toBeNull();
  });

  it("saves into the selected folder, then marks the tab saved under the record's name", async () => {
    const store = makeTestStore();
    const draftId = store.getState().request.drafts[initialRequestTabId].id;
    vi.mocked(db.saveRequestRow).mockImplementation(async (draft, folderId) => ({ ...db.draftToRequestRow(draft, folderId), name: "" }));
    store.dispatch({ type: "collections/setSelectedFolder", payload: "folder-7" });
    store.dispatch({ type: "request/updateDraft", payload: { tabId: initialRequestTabId, changes: { url: "http://api" } } });

    const record = await store.dispatch(saveActiveTab(initialRequestTabId)).unwrap();

    expect(vi.mocked(db.saveRequestRow).mock.calls[0][1]).toBe("folder-7");
    expect(record?.id).toBe(draftId);
    const state = store.getState();
    expect(state.tabs.tabs[0]).toMatchObject({ unsaved: false, requestId: draftId, title: "http://api" });
    expect(state.request.drafts[initialRequestTabId].collectionId).toBe("folder-7");
    expect(state.collections.requests.map((request) => request.id)).toEqual([draftId]);
  });

  it("passes a failed save on unchanged and leaves the tab unsaved", async () => {
    const store = makeTestStore();
    store.dispatch({ type: "tabs/updateTab", payload: { id: initialRequestTabId, changes: { unsaved: true } } });
    vi.mocked(db.saveRequestRow).mockRejectedValue("Failed to save request");
    await expect(store.dispatch(saveActiveTab(initialRequestTabId)).unwrap()).rejects.toBe("Failed to save request");
    expect(store.getState().tabs.tabs[0].unsaved).toBe(true);
    expect(store.getState().collections.requests).toEqual([]);
  });
});
