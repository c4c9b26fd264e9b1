// @vitest-environment node
import { beforeEach, describe, expect, it, vi } from "vitest";
import { makeTestStore } from "../../foundation/appStore/testStore";
import * as db from "../../foundation/db";
import { initialRequestTabId, saveTabAsked, updateTab } from "../../foundation/store";

vi.mock("../../foundation/db", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../../foundation/db")>()),
  saveRequestRow: vi.fn(),
}));

await import("./register");

beforeEach(() => {
  vi.clearAllMocks();
});

describe("the project sync answering the request views", () => {
  it("stores a tab whose save was asked for, and marks it saved", async () => {
    const store = makeTestStore();
    store.dispatch(updateTab({ id: initialRequestTabId, changes: { unsaved: true } }));
    vi.mocked(db.saveRequestRow).mockImplementation(async (saved, folderId) => db.draftToRequestRow(saved, folderId));
    store.dispatch(saveTabAsked(initialRequestTabId));
    await vi.waitFor(() => expect(store.getState().tabs.tabs.find((tab) => tab.id === initialRequestTabId)?.unsaved).toBe(false));
    expect(store.getState().collections.requests).toHaveLength(1);
  });
});
