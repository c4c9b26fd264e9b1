import { describe, expect, it } from "vitest";
import { createRequestDraft, type CollectionGraph, type FolderRecord } from "../model";
import { applyImportStrategy, type ImportStrategy } from "./importStrategy";

const folder = (id: string, name: string, parent_id: string | null = null) =>
  ({ id, name, parent_id, workspace_id: "w", sort_order: 1, created_at: 1, updated_at: 1 }) as FolderRecord;

function graph(): CollectionGraph {
  const draft = { ...createRequestDraft("Login"), id: "r1", collectionId: "sub" };
  const top = { ...createRequestDraft("Ping"), id: "r2", collectionId: "root" };
  return {
    rootFolder: { id: "root", parent_id: null, name: "Shop API", sort_order: 1 },
    folders: [{ id: "sub", parent_id: "root", name: "Auth", sort_order: 2 }],
    requests: [
      { collection_id: "sub", sort_order: 1, draft, id: "r1" },
      { collection_id: "root", sort_order: 2, draft: top, id: "r2" },
    ],
  };
}

describe("planning an import against existing collections", () => {
  it.each<ImportStrategy>(["duplicate", "skip", "replace", "merge"])("without a clash, %s imports the graph unchanged", (strategy) => {
    const planned = applyImportStrategy(graph(), [folder("x", "Shop API", "p"), folder("y", "shop api")], strategy);
    expect(planned).toEqual({ data: graph(), options: {} });
  });

  it("skip imports nothing when a collection has exactly that name", () => {
    expect(applyImportStrategy(graph(), [folder("old", "Shop API")], "skip")).toBeNull();
  });

  it("replace names the clashing collection for removal", () => {
    expect(applyImportStrategy(graph(), [folder("old", "Shop API")], "replace")).toEqual({ data: graph(), options: { replaceFolderId: "old" } });
  });

  it("duplicate gives the root a new id and a (Copy) name, and its children follow it", () => {
    const planned = applyImportStrategy(graph(), [folder("old", "Shop API")], "duplicate")!;
    const rootId = planned.data.rootFolder.id;
    expect(rootId).not.toBe("root");
    expect(planned.data.rootFolder.name).toBe("Shop API (Copy)");
    expect(planned.data.folders[0]).toMatchObject({ id: "sub", parent_id: rootId });
    expect(planned.data.requests[1]).toMatchObject({ collection_id: rootId, draft: { collectionId: rootId, id: "r2" } });
    expect(planned.options).toEqual({});
  });

  it("merge puts everything under the clashing collection with new ids and skips creating the root", () => {
    const existing = folder("old", "Shop API");
    const planned = applyImportStrategy(graph(), [existing], "merge")!;
    expect(planned.options).toEqual({ skipRootCreation: true });
    expect(planned.data.rootFolder).toBe(existing);
    const [sub] = planned.data.folders;
    expect(sub.id).not.toBe("sub");
    expect(sub.parent_id).toBe("old");
    const [login, ping] = planned.data.requests;
    expect(login).toMatchObject({ collection_id: sub.id, draft: { collectionId: sub.id } });
    expect(ping).toMatchObject({ collection_id: "old", draft: { collectionId: "old" } });
    expect(new Set([login.draft.id, login.id, ping.draft.id]).has("r1")).toBe(false);
    expect(login.id).toBe(login.draft.id);
  });
});
