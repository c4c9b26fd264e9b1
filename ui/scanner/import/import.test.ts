// @vitest-environment node
import { describe, expect, it, vi } from "vitest";
import type { EndpointRequestBody, ScannedEndpoint } from "../core";
import { endpointToDraft, joinBaseUrl } from "./endpointToDraft";
import { endpointsToGraph } from "./endpointsToGraph";

const stored = vi.hoisted(() => ({ calls: [] as unknown[] }));
vi.mock("../../foundation/db", () => ({
  importCollectionGraph: async (graph: unknown, options: unknown) => {
    stored.calls.push({ graph, options });
    return { folders: [], requests: [] };
  },
}));

const base: ScannedEndpoint = {
  id: "e1",
  name: "List users",
  method: "GET",
  path: "/users",
  tags: ["express"],
  folder: ["Users"],
  headers: [],
  queryParameters: [],
  pathParameters: [],
  responses: [{ statusCode: 200 }],
  middleware: [],
  sourceFile: "src/users.ts",
  framework: "express",
  warnings: [],
};
const endpoint = (changes: Partial<ScannedEndpoint>): ScannedEndpoint => ({ ...base, ...changes });
const withBody = (requestBody: EndpointRequestBody) => endpointToDraft(endpoint({ requestBody }), "");

describe("an endpoint as a request", () => {
  it.each([
    ["http://localhost:3000/", "/users", "http://localhost:3000/users"],
    ["http://localhost:3000", "users", "http://localhost:3000/users"],
    ["http://localhost:3000//", "/users", "http://localhost:3000//users"],
    ["", "users/:id", "users/:id"],
  ])("joins %j and %j as %s", (baseUrl, path, url) => {
    expect(joinBaseUrl(baseUrl, path)).toBe(url);
  });

  it("fills headers, query parameters and the Content-Type from the endpoint, examples as text", () => {
    const draft = endpointToDraft(
      endpoint({
        method: "POST",
        headers: [{ name: "X-Trace", required: false, in: "header", example: 7 }, { name: "X-Empty", required: false, in: "header" }],
        queryParameters: [{ name: "page", required: false, in: "query", example: 0 }, { name: "all", required: false, in: "query", example: false }],
        requestBody: { contentType: "application/json", example: '{\n  "name": ""\n}' },
      }),
      "http://api.test",
    );
    expect(draft).toMatchObject({
      name: "List users",
      method: "POST",
      url: "http://api.test/users",
      bodyType: "json",
      body: '{\n  "name": ""\n}',
      formDataFields: [],
      auth: { type: "none" },
      scripts: { preRequest: "", postResponse: "", tests: "" },
    });
    expect(draft.headers).toEqual([
      { id: "h-0", key: "X-Trace", value: "7", enabled: true },
      { id: "h-1", key: "X-Empty", value: "", enabled: true },
      { id: "content-type", key: "Content-Type", value: "application/json", enabled: true },
    ]);
    expect(draft.params).toEqual([
      { id: "q-0", key: "page", value: "0", enabled: true },
      { id: "q-1", key: "all", value: "false", enabled: true },
    ]);
    expect(draft).not.toHaveProperty("collectionId");
    expect(draft).not.toHaveProperty("tags");
  });

  it("adds no second Content-Type when the endpoint lists one in any case", () => {
    const draft = endpointToDraft(endpoint({ headers: [{ name: "content-TYPE", required: true, in: "header" }], requestBody: { contentType: "application/json" } }), "");
    expect(draft.headers.map((header) => header.key)).toEqual(["content-TYPE"]);
  });

  it.each([
    [undefined, { type: "none" }],
    [{ type: "bearer", required: false }, { type: "none" }],
    [{ type: "bearer", required: true }, { type: "bearer", bearer: { token: "{{token}}" } }],
    [{ type: "session", required: true }, { type: "bearer", bearer: { token: "{{token}}" } }],
    [{ type: "basic", required: true }, { type: "basic", basic: { username: "", password: "" } }],
    [{ type: "apikey", required: true }, { type: "apikey", apikey: { key: "X-API-Key", value: "{{api_key}}", addTo: "header" } }],
  ] as const)("authentication %j becomes %j", (authentication, auth) => {
    expect(endpointToDraft(endpoint({ authentication: authentication as ScannedEndpoint["authentication"] }), "").auth).toEqual(auth);
  });

  it.each<[string, EndpointRequestBody, { bodyType: string; body: string; fields: Array<[string, string]> }]>([
    ["a multipart schema", { contentType: "multipart/form-data", schema: { file: "", count: 2 } }, { bodyType: "form-data", body: "", fields: [["file", ""], ["count", "2"]] }],
    ["a multipart example record", { contentType: "multipart/form-data", example: '{"a":"x","n":1}' }, { bodyType: "form-data", body: "", fields: [["a", "x"], ["n", "1"]] }],
    ["a multipart example that is no JSON", { contentType: "multipart/form-data", example: "a=1" }, { bodyType: "form-data", body: "a=1", fields: [] }],
    ["a multipart example list", { contentType: "multipart/form-data", example: "[1]" }, { bodyType: "form-data", body: "", fields: [] }],
    ["a URL-encoded example", { contentType: "application/x-www-form-urlencoded", example: "a=1", schema: { b: 2 } }, { bodyType: "x-www-form-urlencoded", body: "a=1", fields: [] }],
    ["a URL-encoded schema", { contentType: "application/x-www-form-urlencoded", schema: { "full name": "Ann & Bob", n: null } }, { bodyType: "x-www-form-urlencoded", body: "full%20name=Ann%20%26%20Bob&n=", fields: [] }],
    ["a JSON body without example or schema", { contentType: "application/json" }, { bodyType: "json", body: "{}", fields: [] }],
    ["a JSON body with an empty example", { contentType: "application/json", example: "", schema: { a: 1 } }, { bodyType: "json", body: "", fields: [] }],
    ["a JSON schema", { contentType: "application/json", schema: { a: { b: [1] } } }, { bodyType: "json", body: '{\n  "a": {\n    "b": [\n      1\n    ]\n  }\n}', fields: [] }],
  ])("%s", (_name, requestBody, expected) => {
    const draft = withBody(requestBody);
    expect({ bodyType: draft.bodyType, body: draft.body, fields: draft.formDataFields.map((field) => [field.key, field.value]) }).toEqual(expected);
    for (const field of draft.formDataFields) expect(field).toMatchObject({ type: "text", enabled: true });
  });
});

describe("endpoints as a collection", () => {
  const endpoints = [
    endpoint({ id: "a", folder: ["Users"] }),
    endpoint({ id: "b", folder: ["Users", "Admin"], path: "/admin" }),
    endpoint({ id: "c", folder: [] }),
    endpoint({ id: "d", folder: ["users"] }),
    endpoint({ id: "e", folder: ["Users"], path: "/users/:id" }),
  ];

  it("makes one folder per distinct path, nested, ordered by depth, requests in the innermost", () => {
    vi.useFakeTimers({ now: 1_000 });
    const graph = endpointsToGraph(endpoints, { collectionName: "Shop API", baseUrl: "http://x" });
    vi.useRealTimers();
    expect(graph.rootFolder).toMatchObject({ parent_id: null, name: "Shop API", sort_order: 1_000 });
    const byId = new Map(graph.folders.map((folder) => [folder.id, folder]));
    const pathOf = (id: string | null): string => {
      const folder = id ? byId.get(id) : undefined;
      return folder ? `${pathOf(folder.parent_id)}/${folder.name}` : "";
    };
    expect(graph.folders.map((folder) => [pathOf(folder.id), folder.sort_order])).toEqual([
      ["/Users", 1_000],
      ["/Users/Admin", 1_001],
      ["/General", 1_000],
      ["/users", 1_000],
    ]);
    expect(graph.folders.filter((folder) => folder.parent_id === graph.rootFolder.id)).toHaveLength(3);
    expect(graph.requests.map((request) => [request.endpoint.id, pathOf(request.collection_id), request.sort_order, request.id === request.draft.id])).toEqual([
      ["a", "/Users", 1_000, true],
      ["b", "/Users/Admin", 1_000, true],
      ["c", "/General", 1_000, true],
      ["d", "/users", 1_000, true],
      ["e", "/Users", 1_000, true],
    ]);
  });

  it("takes the selected endpoints only, an empty selection leaving the root alone", () => {
    expect(endpointsToGraph(endpoints, { collectionName: "C", baseUrl: "", selectedEndpointIds: new Set(["e", "c"]) }).requests.map((request) => request.endpoint.id)).toEqual(["c", "e"]);
    const empty = endpointsToGraph(endpoints, { collectionName: "C", baseUrl: "", selectedEndpointIds: new Set() });
    expect([empty.folders, empty.requests]).toEqual([[], []]);
  });

  it("hands the store the graph without the endpoints, in the workspace given", async () => {
    const { importScanResult } = await import("./importScanResult");
    const result = { projectPath: "/p", language: "node", framework: "express", frameworks: ["express"], endpoints, warnings: [], durationMs: 1 };
    await importScanResult(result, { collectionName: "Shop", baseUrl: "", selectedEndpointIds: ["a"], workspaceId: "w2" });
    const [{ graph, options }] = stored.calls as Array<{ graph: { requests: object[] }; options: unknown }>;
    expect(options).toEqual({ workspaceId: "w2" });
    expect(graph.requests).toHaveLength(1);
    expect(Object.keys(graph.requests[0]).sort()).toEqual(["collection_id", "draft", "id", "name", "sort_order"]);
  });
});
