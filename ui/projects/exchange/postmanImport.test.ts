// @vitest-environment node
import Ajv from "ajv";
import { describe, expect, it } from "vitest";
import { previewImport } from "./pipeline";
import { postmanImporter } from "./postmanImport";
import { postmanSchema, readFixture as fixture } from "./testFixtures";
import type { ImportResult } from "./types";

// The fixtures are real Postman documents: each passes its published schema.
describe.each<[string, "v2.0.0" | "v2.1.0"]>([
  ["postman-v2.0.json", "v2.0.0"],
  ["postman-v2.1.json", "v2.1.0"],
])("the fixture %s", (name, version) => {
  it(`is valid against the ${version} schema`, () => {
    const validate = new Ajv({ strict: false }).compile(postmanSchema(version));
    expect(validate(JSON.parse(fixture(name))), JSON.stringify(validate.errors)).toBe(true);
  });
});

function byName(result: ImportResult, name: string) {
  const found = result.requests.find((request) => request.name === name);
  if (!found) throw new Error(`no request named ${name}`);
  return found.draft;
}

describe("a v2.0 collection", () => {
  const preview = previewImport(fixture("postman-v2.0.json"), "shop.json");
  const result = preview.result!;

  it("is detected and previewed as Postman with its counts, folders and empty-folder drop", () => {
    expect(preview).toMatchObject({ formatId: "postman", formatLabel: "Postman", collectionName: "Shop v2.0", folderCount: 1, requestCount: 3, variableCount: 1, folderNames: ["Accounts"], errors: [] });
    expect(preview.scriptRequestCount).toBe(1);
  });

  it("maps scripts, methods, headers and raw bodies as the format reads them", () => {
    const signIn = byName(result, "Sign in");
    expect(signIn).toMatchObject({ method: "POST", url: "https://shop.example/api/login?remember=1", params: [], bodyType: "json", body: '{"user":"ann"}' });
    expect(signIn.scripts).toEqual({ preRequest: "second();\nagain();", postResponse: "", tests: "pm.test('a', () => {});\n\npm.test('b', () => {});" });
    expect(signIn.headers.map(({ key, value, enabled }) => ({ key, value, enabled }))).toEqual([
      { key: "Content-Type", value: "application/json", enabled: true },
      { key: "X-Off", value: "1", enabled: false },
    ]);
    expect(byName(result, "Public page")).toMatchObject({ method: "GET", bodyType: "html", body: "<p>hi</p>", auth: { type: "none" } });
  });

  it("reads v2.0 auth objects; requests without auth take the collection's, never the folder's", () => {
    expect(byName(result, "Sign in").auth).toEqual({ type: "bearer", bearer: { token: "collection-token" } });
    expect(byName(result, "Who am I").auth).toEqual({ type: "apikey", apikey: { key: "X-Key", value: "k-123", addTo: "query" } });
  });

  it("keeps enabled keyed variables only, and links every request to its folder", () => {
    expect(result.variables.map(({ key, value, enabled }) => ({ key, value, enabled }))).toEqual([{ key: "base", value: "https://shop.example", enabled: true }]);
    const accounts = result.folders[0];
    expect(accounts.parent_id).toBe(result.rootFolder.id);
    for (const request of result.requests) expect(request.draft).toMatchObject({ id: request.id, collectionId: request.collection_id });
    expect(byName(result, "Sign in").collectionId).toBe(accounts.id);
    expect(byName(result, "Public page").collectionId).toBe(result.rootFolder.id);
  });
});

describe("a v2.1 collection", () => {
  const preview = previewImport(fixture("postman-v2.1.json"), "shop.json");
  const result = preview.result!;

  it("counts folders at every depth and warns about the empty URL", () => {
    expect(preview).toMatchObject({ collectionName: "Shop v2.1", folderCount: 2, requestCount: 5, folderNames: ["Orders"] });
    expect(preview.warnings).toEqual([{ path: "Feed", message: 'Request "Feed" has an empty URL.' }]);
    expect(preview.localFiles).toEqual(["/home/ann/a.png", "/home/ann/b.png"]);
  });

  it("builds a URL from host and path lists and imports disabled query entries disabled", () => {
    const old = byName(result, "List old");
    expect(old.url).toBe("https://shop.example/orders/old");
    expect(old.params.map(({ key, enabled }) => [key, enabled])).toEqual([
      ["page", true],
      ["debug", false],
    ]);
    expect(byName(result, "Create order").url).toBe("{{base}}/orders?x=1");
  });

  it("merges file fields of one key and keeps text fields apart", () => {
    const fields = byName(result, "Create order").formDataFields.map(({ key, type, value, enabled, filePaths }) => ({ key, type, value, enabled, filePaths }));
    expect(fields).toEqual([
      { key: "note", type: "text", value: "fragile", enabled: true, filePaths: undefined },
      { key: "scan", type: "file", value: "2 files", enabled: true, filePaths: ["/home/ann/a.png", "/home/ann/b.png"] },
      { key: "note", type: "text", value: "second", enabled: false, filePaths: undefined },
    ]);
  });

  it("encodes urlencoded entries by the URI component rule and drops disabled and keyless ones", () => {
    expect(byName(result, "Pay")).toMatchObject({ bodyType: "x-www-form-urlencoded", body: "card%20holder=Ann%20%26%20Bob", auth: { type: "basic", basic: { username: "ann", password: "pw" } } });
  });

  it("reads GraphQL bodies and the access_token of OAuth2", () => {
    const search = byName(result, "Search");
    expect(search.graphql).toEqual({ query: "query Find($q: String) { find(q: $q) { id } }", variables: '{\n  "q": "lamp"\n}', operationName: null, schemaSource: "none", transport: "http" });
    expect(JSON.parse(search.body)).toEqual({ query: "query Find($q: String) { find(q: $q) { id } }", variables: { q: "lamp" } });
    expect(search.auth).toEqual({ type: "oauth2", oauth2: { accessToken: "oauth-abc" } });
    expect(byName(result, "Feed")).toMatchObject({ bodyType: "xml", body: "<feed/>" });
  });

  it("gives siblings exact, distinct order values at every depth", () => {
    const orders = result.folders.find((folder) => folder.name === "Orders")!;
    const inOrders = [result.folders.find((folder) => folder.name === "Archive")!.sort_order, ...result.requests.filter((request) => request.collection_id === orders.id).map((request) => request.sort_order)];
    expect(inOrders).toEqual([0, 1, 2]);
    for (const value of [...result.folders.map((folder) => folder.sort_order), ...result.requests.map((request) => request.sort_order)]) expect(Number.isSafeInteger(value)).toBe(true);
  });
});

describe("Postman edge cases", () => {
  const parse = (document: unknown) => postmanImporter.parse(JSON.stringify(document));
  const one = (request: unknown, extra: Record<string, unknown> = {}) => parse({ info: {}, item: [{ name: "r", request }], ...extra }).requests[0].draft;

  it.each([
    ["an info with no name is called Imported Collection", { info: {}, item: [] }, "Imported Collection"],
    ["an empty name stays empty", { info: { name: "" }, item: [] }, ""],
  ])("%s", (_, document, name) => {
    expect(parse(document).rootFolder.name).toBe(name);
  });

  it.each<[string, unknown, string, string]>([
    ["a raw body in language text is JSON", { mode: "raw", raw: "x", options: { raw: { language: "text" } } }, "json", "x"],
    ["a raw body without options is JSON", { mode: "raw", raw: "x" }, "json", "x"],
    ["XML in any case is XML", { mode: "raw", raw: "<a/>", options: { raw: { language: "XML" } } }, "xml", "<a/>"],
    ["a file-mode body with raw text is raw", { mode: "file", raw: "bytes" }, "raw", "bytes"],
    ["a file body without text is none", { mode: "file", file: { src: "/x" } }, "none", ""],
    ["an empty raw body is none", { mode: "raw", raw: "" }, "none", ""],
  ])("%s", (_, body, bodyType, text) => {
    expect(one({ url: "http://a/", body })).toMatchObject({ bodyType, body: text });
  });

  it("a text request is a GET without URL, with the collection's auth and a warning", () => {
    const result = parse({ info: { name: "c" }, auth: { type: "bearer", bearer: [{ key: "token", value: "t" }] }, item: [{ name: "bare", request: "http://x/" }] });
    expect(result.requests[0].draft).toMatchObject({ method: "GET", url: "", auth: { type: "bearer", bearer: { token: "t" } } });
    expect(result.warnings).toHaveLength(1);
  });

  it("a noauth request sends none even under a collection with auth", () => {
    expect(one({ url: "http://a/", auth: { type: "noauth" } }, { auth: { type: "bearer", bearer: [{ key: "token", value: "t" }] } }).auth).toEqual({ type: "none" });
  });

  it("a url object with an empty host list gives only the path", () => {
    expect(one({ url: { host: [], path: ["a", "b"] } }).url).toBe("/a/b");
  });

  it.each([
    ["header", { url: "http://a/", header: "Accept: x" }],
    ["query", { url: { raw: "http://a/", query: {} } }],
    ["urlencoded", { url: "http://a/", body: { mode: "urlencoded", urlencoded: "a=1" } }],
  ])("a %s member that is not a list fails the parse with the structure suggestion", (_, request) => {
    const preview = previewImport(JSON.stringify({ info: {}, item: [{ name: "r", request }] }), "x.json");
    expect(preview.result).toBeNull();
    expect(preview.errors[0].suggestion).toBe("Check the file structure and try again.");
  });

  it("GraphQL variables that are JSON but not an object fail the parse with their message", () => {
    const preview = previewImport(JSON.stringify({ info: {}, item: [{ name: "g", request: { url: "http://a/", body: { mode: "graphql", graphql: { query: "{a}", variables: "[1]" } } } }] }), "g.json");
    expect(preview.errors).toEqual([{ message: "Variables must be a JSON object", suggestion: "Check the file structure and try again." }]);
  });
});
