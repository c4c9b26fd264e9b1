// @vitest-environment node
import { describe, expect, it } from "vitest";
import type { FolderRecord, RequestRecord } from "../../foundation/model";
import type { FolderNode } from "../workspace";
import { COLLECTION_NOT_FOUND, sqliteCollectionToGraph } from "./collectionGraph";

const folder = (id: string, parent: string | null, name: string, sort = 0, extra: Partial<FolderRecord> = {}): FolderRecord => ({
  id,
  workspace_id: "w",
  parent_id: parent,
  name,
  sort_order: sort,
  created_at: 1_700_000_000_000,
  updated_at: 1,
  ...extra,
});

const request = (id: string, collection: string, name: string, sort = 0): RequestRecord =>
  ({ id, collection_id: collection, name, method: "GET", url: `http://127.0.0.1/${id}`, sort_order: sort, body_type: "none", created_at: 1, updated_at: 1 }) as RequestRecord;

const graphOf = (folders: FolderRecord[], requests: RequestRecord[] = []) =>
  sqliteCollectionToGraph({ rootCollectionId: "root", folders, requests, projectPath: "/p", workspaceRootPath: "/p/korvane" });

const paths = (node: FolderNode): string[] => [...node.folders.flatMap((child) => [child.relativePath, ...paths(child)]), ...node.requests.map((r) => r.relativePath)];

describe("a database collection as a workspace graph", () => {
  it.each([
    {
      what: "requests whose names differ only in case",
      folders: [folder("root", null, "Shop")],
      requests: [request("r1", "root", "Login", 1), request("r2", "root", "login", 2)],
      expected: ["collections/Login.zelk", "collections/login (2).zelk"],
    },
    {
      what: "sibling folders that map to one directory name",
      folders: [folder("root", null, "Shop"), folder("f1", "root", "A/B", 1), folder("f2", "root", "AB", 2)],
      requests: [],
      expected: ["collections/AB", "collections/AB (2)"],
    },
    {
      what: "equal sort orders, taken by name",
      folders: [folder("root", null, "Shop"), folder("f1", "root", "Beta"), folder("f2", "root", "alpha")],
      requests: [request("r1", "f2", "Zed", 5), request("r2", "f2", "Zed.zelk", 5)],
      expected: ["collections/alpha", "collections/alpha/Zed.zelk", "collections/alpha/Zed (2).zelk", "collections/Beta"],
    },
  ])("gives every file its own path: $what", ({ folders, requests, expected }) => {
    expect(paths(graphOf(folders, requests).collectionsRoot)).toEqual(expected);
  });

  it("keeps the database ids and writes a folder's settings only where they say something", () => {
    const graph = graphOf(
      [
        folder("root", null, "Shop", 0, { description: "The shop" }),
        folder("f1", "root", "Auth", 3, {
          description: "Sign in",
          headers_json: JSON.stringify([{ id: "h", key: "X-Key", value: "v", enabled: true, secret: true }]),
          auth_json: JSON.stringify({ type: "bearer", bearer: { token: "t" } }),
          scripts_json: JSON.stringify({ preRequest: "  ", postResponse: "", tests: "" }),
          presets_json: JSON.stringify({ baseUrl: "http://127.0.0.1:9" }),
        }),
        folder("f2", "root", "Plain", 4),
      ],
      [request("r1", "f1", "Login", 7)],
    );
    expect(graph.workspace).toMatchObject({ version: 1, id: "root", name: "Shop", description: "The shop", createdAt: new Date(1_700_000_000_000).toISOString() });
    expect(graph.collectionsRoot).toMatchObject({ name: "collections", relativePath: "collections", meta: {} });
    const [auth, plain] = graph.collectionsRoot.folders;
    expect(auth!.meta).toEqual({
      id: "f1",
      name: "Auth",
      seq: 3,
      description: "Sign in",
      headers: [{ id: "h", key: "X-Key", value: "v", enabled: true, secret: true }],
      auth: { type: "bearer", bearer: { token: "t" } },
      presets: { baseUrl: "http://127.0.0.1:9" },
    });
    expect(plain!.meta).toEqual({ id: "f2", name: "Plain", seq: 4 });
    expect(auth!.requests[0]).toMatchObject({ id: "r1", relativePath: "collections/Auth/Login.zelk", request: { id: "r1", seq: 7, url: "http://127.0.0.1/r1" } });
    expect(graph.environments).toEqual([]);
  });

  it("refuses a collection that is not among the rows", () => {
    expect(() => graphOf([folder("other", null, "Other")])).toThrow(COLLECTION_NOT_FOUND);
  });
});
