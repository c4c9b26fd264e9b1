// @vitest-environment node
import { beforeEach, describe, expect, it, vi } from "vitest";
import { makeTestStore } from "../../foundation/appStore/testStore";
import { initialCollectionsState } from "../../foundation/collections";
import * as db from "../../foundation/db";
import { createRequestDraft, type RequestRecord } from "../../foundation/model";
import { renameRequest, saveRequestToDb } from "./collectionActions";

vi.mock("../../foundation/db", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../../foundation/db")>()),
  renameRequestRow: vi.fn(),
  saveRequestRow: vi.fn(),
}));

beforeEach(() => {
  vi.clearAllMocks();
});

// One saved request in a folder, as the tree lists it.
const login: RequestRecord = { ...db.draftToRequestRow({ ...createRequestDraft("login"), id: "login" }), collection_id: "deep" };

describe("collection operations that write a request", () => {
  it("renaming a request renames its request tabs and drafts, not tabs of other kinds", async () => {
    const store = makeTestStore({ collections: { ...initialCollectionsState(), requests: [login] } });
    store.dispatch({ type: "tabs/addTab", payload: { id: "t1", requestId: "login", title: "login" } });
    store.dispatch({ type: "request/initDraft", payload: { tabId: "t1", request: { ...createRequestDraft("login"), id: "login" } } });
    store.dispatch({ type: "tabs/addTab", payload: { id: "t2", requestId: "login", title: "Runner · x", kind: "runner" } });
    vi.mocked(db.renameRequestRow).mockResolvedValue(undefined);

    await store.dispatch(renameRequest({ id: "login", name: "  Sign in " })).unwrap();

    const state = store.getState();
    expect(db.renameRequestRow).toHaveBeenCalledWith("login", "Sign in");
    expect(state.tabs.tabs.find((tab) => tab.id === "t1")!.title).toBe("Sign in");
    expect(state.tabs.tabs.find((tab) => tab.id === "t2")!.title).toBe("Runner · x");
    expect(state.request.drafts.t1.name).toBe("Sign in");
    expect(state.collections.requests.find((candidate) => candidate.id === "login")!.name).toBe("Sign in");
  });

  it("saving a draft without folder, with no folder given, stores it without one and lists it", async () => {
    const store = makeTestStore();
    const draft = createRequestDraft("Loose");
    vi.mocked(db.saveRequestRow).mockImplementation(async (saved, folderId) => db.draftToRequestRow(saved, folderId));
    const record = await store.dispatch(saveRequestToDb({ request: draft })).unwrap();
    expect(record.collection_id).toBeNull();
    expect(store.getState().collections.requests).toEqual([record]);
  });
});
