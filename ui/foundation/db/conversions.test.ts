// @vitest-environment node
import { describe, expect, it } from "vitest";
import { createGraphqlBody, createRequestDraft, type FolderRecord, type RequestAuth, type RequestDraft, type RequestRecord } from "../model";
import { buildFolderGraph, childFolderNames, collectDescendantIds, draftToRequestRow, parseScripts, parseTags, requestRowToDraft } from ".";

const draft = (changes: Partial<RequestDraft> = {}): RequestDraft => ({ ...createRequestDraft("Login"), ...changes });

describe("request rows and drafts", () => {
  it.each<RequestAuth>([
    { type: "none" },
    { type: "inherit" },
    { type: "bearer", bearer: { token: "{{token}}" } },
    { type: "basic", basic: { username: "ada", password: "s3cret" } },
    { type: "apikey", apikey: { key: "X-Key", value: "v", addTo: "query" } },
    { type: "jwt", jwt: { token: "a.b.c" } },
    { type: "custom", custom: { key: "X-Custom", value: "1" } },
    { type: "oauth2", oauth2: { accessToken: "at" } },
  ])("keeps an auth of type $type through a row", (auth) => {
    const row = draftToRequestRow(draft({ auth }));
    expect(row.auth_type).toBe(auth.type);
    expect(JSON.parse(row.auth_json)).toEqual(auth);
    expect(requestRowToDraft(row).auth).toEqual(auth);
  });

  it("round-trips every field of a full draft", () => {
    const full = draft({
      method: "POST",
      url: "https://{{host}}/login",
      params: [{ id: "p", key: "a", value: "1", enabled: false }],
      headers: [{ id: "h", key: "Accept", value: "*/*", enabled: true }],
      bodyType: "graphql",
      graphql: createGraphqlBody("{ me }"),
      scripts: { preRequest: "pre", postResponse: "post", tests: "t" },
      tags: ["smoke"],
      collectionId: "folder-1",
      isFavorite: true,
    });
    const row = draftToRequestRow(full);
    expect(row).toMatchObject({ collection_id: "folder-1", is_favorite: 1, body_type: "graphql", tags_json: '["smoke"]' });
    expect(row.sort_order).toBe(row.created_at);
    const back = requestRowToDraft(row);
    expect(back).toEqual({ ...full, body: row.body_json, graphql: { ...createGraphqlBody("{ me }") }, formDataFields: [] });
  });

  it("puts a draft into the folder passed, else its own, else none", () => {
    expect(draftToRequestRow(draft({ collectionId: "own" }), "passed").collection_id).toBe("passed");
    expect(draftToRequestRow(draft({ collectionId: "own" })).collection_id).toBe("own");
    const loose = draftToRequestRow(draft());
    expect(loose.collection_id).toBeNull();
    expect(requestRowToDraft(loose)).not.toHaveProperty("collectionId");
  });

  const stored = (changes: Partial<RequestRecord>): RequestRecord => ({ ...draftToRequestRow(draft()), ...changes });

  it.each<[string, Partial<RequestRecord>]>([
    ["headers_json", { headers_json: "{not json" }],
    ["params_json", { params_json: "[" }],
    ["auth_json", { auth_json: "nope" }],
    ["headers_json", { headers_json: '{"a":1}' }],
    ["auth_json", { auth_json: "[]" }],
  ])("refuses a row whose %s does not read", (column, changes) => {
    expect(() => requestRowToDraft(stored(changes))).toThrow(column);
  });

  it("reads empty columns and the schema's default documents leniently", () => {
    const read = requestRowToDraft(stored({ headers_json: "", params_json: "", auth_json: "{}", auth_type: "bearer", scripts_json: "garbage", tags_json: "" }));
    expect(read).toMatchObject({ headers: [], params: [], auth: { type: "bearer" }, scripts: { preRequest: "", postResponse: "", tests: "" }, tags: [] });
    expect(requestRowToDraft(stored({ auth_json: "" })).auth).toEqual({ type: "none" });
  });

  it.each<[string | null, string[]]>([
    ['["  a  ", "", 3, "b"]', ["a", "b"]],
    ['"a"', []],
    ["{broken", []],
    ["", []],
    [null, []],
  ])("reads tags %j", (text, tags) => {
    expect(parseTags(text)).toEqual(tags);
  });

  it.each<[string, object]>([
    ['{"preRequest":"p"}', { preRequest: "p", postResponse: "", tests: "" }],
    ['{"tests":5,"postResponse":"r"}', { preRequest: "", postResponse: "r", tests: "" }],
    ["[]", { preRequest: "", postResponse: "", tests: "" }],
  ])("reads scripts %s", (text, scripts) => {
    expect(parseScripts(text)).toEqual(scripts);
  });
});

const folder = (id: string, parent_id: string | null, name = id): FolderRecord => ({
  id,
  parent_id,
  name,
  workspace_id: "w",
  sort_order: 0,
  created_at: 0,
  updated_at: 0,
});

describe("collection graph", () => {
  const folders = [folder("root", null), folder("a", "root"), folder("b", "a"), folder("other", null), folder("c", "root")];

  it.each<[string, FolderRecord[], string[]]>([
    ["a subtree", folders, ["root", "a", "b", "c"]],
    ["a leaf", folders, ["b"]],
    ["a cycle", [folder("x", "y"), folder("y", "x"), folder("z", "y")], ["x", "y", "z"]],
    ["a folder whose parent is itself", [folder("s", "s")], ["s"]],
    ["a dangling parent", [folder("orphan", "missing")], ["orphan"]],
  ])("collects the ids of %s and ends", (_, list, expected) => {
    const start = expected[0];
    expect([...collectDescendantIds(start, list)].sort()).toEqual([...expected].sort());
  });

  const row = (id: string, collection_id: string | null, changes: Partial<RequestRecord> = {}): RequestRecord => ({
    ...draftToRequestRow(draft({ id, name: id }), collection_id),
    ...changes,
  });

  it("builds a subtree with its requests and nothing for an unknown folder", () => {
    const requests = [row("r1", "b"), row("r2", "other"), row("r3", "root"), row("r4", null)];
    const graph = buildFolderGraph("a", folders, requests, requestRowToDraft);
    expect(graph?.rootFolder.id).toBe("a");
    expect(graph?.folders.map((f) => f.id)).toEqual(["a", "b"]);
    expect(graph?.requests.map((r) => [r.collection_id, r.draft.id])).toEqual([["b", "r1"]]);
    expect(buildFolderGraph("nope", folders, requests, requestRowToDraft)).toBeUndefined();
  });

  it("leaves a damaged request out of the graph instead of failing it", () => {
    const requests = [row("good", "root"), row("bad", "root", { headers_json: "{" })];
    const graph = buildFolderGraph("root", folders, requests, requestRowToDraft);
    expect(graph?.requests.map((r) => r.draft.id)).toEqual(["good"]);
  });

  it("names a parent's children in locale order", () => {
    const list = [folder("1", "p", "beta"), folder("2", "p", "Alpha"), folder("3", null, "zeta"), folder("4", "p", "alpha")];
    expect(childFolderNames("p", list)).toEqual(["alpha", "Alpha", "beta"]);
    expect(childFolderNames(null, list)).toEqual(["zeta"]);
  });
});
