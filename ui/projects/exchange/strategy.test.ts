// @vitest-environment node
import { describe, expect, it } from "vitest";
import type { ImportStrategy } from "../../foundation/collections";
import { createRequestDraft, type CollectionGraph, type FolderRecord } from "../../foundation/model";
import { applyImportStrategy } from "./strategy";

const folder = (id: string, name: string, parent_id: string | null = null, sort_order = 1) =>
  ({ id, name, parent_id, workspace_id: "w", sort_order, created_at: 1, updated_at: 1 }) as FolderRecord;

function graph(): CollectionGraph {
  const draft = { ...createRequestDraft("Login"), id: "r1", collectionId: "sub" };
  const top = { ...createRequestDraft("Ping"), id: "r2", collectionId: "root" };
  return {
    rootFolder: { id: "root", parent_id: null, name: "Shop API", sort_order: 1 },
    folders: [
      { id: "sub", parent_id: "root", name: "Auth", sort_order: 2 },
      { id: "deep", parent_id: "sub", name: "Tokens", sort_order: 3 },
    ],
    requests: [
      { collection_id: "sub", sort_order: 1, draft, id: "r1" },
      { collection_id: "root", sort_order: 2, draft: top, id: "r2" },
    ],
  };
}

const oldIds = new Set(["root", "sub", "deep", "r1", "r2"]);

function expectFreshAndLinked(planned: CollectionGraph, rootId: string) {
  const [sub, deep] = planned.folders;
  for (const id of [sub.id, deep.id, ...planned.requests.map((request) => request.id!)]) expect(oldIds.has(id)).toBe(false);
  expect([sub.parent_id, deep.parent_id]).toEqual([rootId, sub.id]);
  const [login, ping] = planned.requests;
  expect(login).toMatchObject({ collection_id: sub.id, draft: { id: login.id, collectionId: sub.id } });
  expect(ping).toMatchObject({ collection_id: rootId, draft: { id: ping.id, collectionId: rootId } });
}

describe("planning an import against existing collections", () => {
  it.each<ImportStrategy>(["duplicate", "skip", "replace", "merge"])("without a clash (another case, or not top level), %s imports the graph unchanged", (strategy) => {
    const planned = applyImportStrategy(graph(), [folder("x", "Shop API", "p"), folder("y", "shop api")], strategy);
    expect(planned).toEqual({ data: graph(), options: {} });
  });

  it("skip imports nothing when a collection has exactly that name", () => {
    expect(applyImportStrategy(graph(), [folder("old", "Shop API")], "skip")).toBeNull();
  });

  it("replace names the first clashing collection for removal", () => {
    expect(applyImportStrategy(graph(), [folder("old", "Shop API"), folder("older", "Shop API")], "replace")).toEqual({ data: graph(), options: { replaceFolderId: "old" } });
  });

  it("duplicate makes a second collection named (Copy), every folder and request under a fresh id", () => {
    const planned = applyImportStrategy(graph(), [folder("old", "Shop API")])!;
    expect(planned.options).toEqual({});
    expect(planned.data.rootFolder).toMatchObject({ name: "Shop API (Copy)", parent_id: null, sort_order: 1 });
    expect(oldIds.has(planned.data.rootFolder.id)).toBe(false);
    expectFreshAndLinked(planned.data, planned.data.rootFolder.id);
  });

  it("merge puts everything under the clashing collection with fresh ids and skips creating the root", () => {
    const planned = applyImportStrategy(graph(), [folder("old", "Shop API", null, 42)], "merge")!;
    expect(planned.options).toEqual({ skipRootCreation: true });
    expect(planned.data.rootFolder).toEqual({ id: "old", parent_id: null, name: "Shop API", sort_order: 42 });
    expectFreshAndLinked(planned.data, "old");
  });

  it("an unknown strategy imports the graph unchanged", () => {
    expect(applyImportStrategy(graph(), [folder("old", "Shop API")], "rename")).toEqual({ data: graph(), options: {} });
  });
});
