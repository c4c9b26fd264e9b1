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

  it("reads v2.0 auth objects; requests without auth inherit, and the folder and collection keep theirs", () => {
    expect(byName(result, "Sign in").auth).toEqual({ type: "inherit" });
    expect(byName(result, "Who am I").auth).toEqual({ type: "apikey", apikey: { key: "X-Key", value: "k-123", addTo: "query" } });
    expect(JSON.parse(result.folders[0].auth_json!)).toEqual({ type: "basic", basic: { username: "folder-user", password: "folder-pass" } });
    expect(JSON.parse(result.rootFolder.auth_json!)).toEqual({ type: "bearer", bearer: { token: "collection-token" } });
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

  it("keeps variable references in urlencoded entries readable", () => {
    const body = { mode: "urlencoded", urlencoded: [{ key: "token", value: "{{refresh token}} & {{other}}" }] };
    expect(postmanImporter.parse(JSON.stringify({ info: {}, item: [{ name: "r", request: { url: "http://a/", body } }] })).requests[0].draft.body).toBe("token={{refresh token}}%20%26%20{{other}}");
  });

  it("reads GraphQL bodies and the access_token of OAuth2", () => {
    const search = byName(result, "Search");
    expect(search.graphql).toEqual({ query: "query Find($q: String) { find(q: $q) { id } }", variables: '{\n  "q": "lamp"\n}', operationName: null, schemaSource: "none", transport: "http" });
    expect(JSON.parse(search.body)).toEqual({ query: "query Find($q: String) { find(q: $q) { id } }", variables: { q: "lamp" } });
    expect(search.auth).toEqual({ type: "inherit" });
    expect(JSON.parse(result.rootFolder.auth_json!)).toEqual({ type: "oauth2", oauth2: { accessToken: "oauth-abc" } });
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
    ["a raw body in language text is text", { mode: "raw", raw: "x", options: { raw: { language: "text" } } }, "raw", "x"],
    ["a raw body without options is text", { mode: "raw", raw: "x" }, "raw", "x"],
    ["a raw body in language javascript is text", { mode: "raw", raw: "f()", options: { raw: { language: "javascript" } } }, "raw", "f()"],
    ["a raw body in language json is JSON", { mode: "raw", raw: "{}", options: { raw: { language: "json" } } }, "json", "{}"],
    ["XML in any case is XML", { mode: "raw", raw: "<a/>", options: { raw: { language: "XML" } } }, "xml", "<a/>"],
    ["a file-mode body with raw text is not imported", { mode: "file", raw: "bytes" }, "none", ""],
    ["a file body without text is none", { mode: "file", file: { src: "/x" } }, "none", ""],
    ["an empty raw body is none", { mode: "raw", raw: "" }, "none", ""],
    ["a form-data body without fields is none", { mode: "formdata", formdata: [] }, "none", ""],
    ["a urlencoded body without an enabled pair is none", { mode: "urlencoded", urlencoded: [{ key: "a", value: "1", disabled: true }] }, "none", ""],
  ])("%s", (_, body, bodyType, text) => {
    expect(one({ url: "http://a/", body })).toMatchObject({ bodyType, body: text });
  });

  it.each<[string, unknown, string]>([
    ["a host reference holding the scheme gets none added", { host: ["{{baseUrl}}"], path: ["symbols"] }, "{{baseUrl}}/symbols"],
    ["a named scheme and port are kept", { protocol: "http", host: ["api", "example", "com"], port: "8080", path: ["v1", "x"] }, "http://api.example.com:8080/v1/x"],
  ])("a URL given only in parts: %s", (_, url, expected) => {
    expect(one({ url }).url).toBe(expected);
  });

  it("a text request is a GET of that URL that inherits the collection's auth", () => {
    const result = parse({ info: { name: "c" }, auth: { type: "bearer", bearer: [{ key: "token", value: "t" }] }, item: [{ name: "bare", request: "http://x/" }] });
    expect(result.requests[0].draft).toMatchObject({ method: "GET", url: "http://x/", auth: { type: "inherit" } });
    expect(result.warnings).toEqual([]);
  });

  it("gives a raw text body the Content-Type it was sent with, unless the request names one", () => {
    const typeOf = (draft: ReturnType<typeof one>) => draft.headers.filter((header) => header.key === "Content-Type").map((header) => header.value);
    expect(typeOf(one({ url: "http://a/", body: { mode: "raw", raw: "x" } }))).toEqual(["text/plain"]);
    expect(typeOf(one({ url: "http://a/", body: { mode: "raw", raw: "f()", options: { raw: { language: "javascript" } } } }))).toEqual(["application/javascript"]);
    expect(typeOf(one({ url: "http://a/", body: { mode: "raw", raw: "{}", options: { raw: { language: "json" } } } }))).toEqual([]);
    const typed = one({ url: "http://a/", header: [{ key: "content-type", value: "application/vnd.api+json" }], body: { mode: "raw", raw: "{}" } });
    expect([typed.bodyType, typed.headers.length]).toEqual(["json", 1]);
  });

  it("reads a header block given as one text, a line starting with // disabled", () => {
    const headers = one({ url: "http://a/", header: "Accept: text/html\n// X-Off: 1\n\nX-Empty:" }).headers;
    expect(headers.map(({ key, value, enabled }) => [key, value, enabled])).toEqual([
      ["Accept", "text/html", true],
      ["X-Off", "1", false],
      ["X-Empty", "", true],
    ]);
  });

  it("fills :name path segments from the URL's variables, keeping references, and warns for those without a value", () => {
    const result = parse({
      info: {},
      item: [{ name: "books", request: { url: { raw: "{{url}}/libraries/:libraryUid/books/:bookId/:gone?q=:libraryUid", variable: [{ key: "libraryUid", value: "{{libraryUid}}" }, { key: "bookId", value: "" }] } } }],
    });
    expect(result.requests[0].draft.url).toBe("{{url}}/libraries/{{libraryUid}}/books/:bookId/:gone?q=:libraryUid");
    expect(result.warnings.map((warning) => warning.message)).toEqual([
      'Request "books" has no value for the path variable ":bookId".',
      'Request "books" has no value for the path variable ":gone".',
    ]);
  });

  it("keeps folder and collection scripts, auth and variables; noauth above a request gives it none", () => {
    const bearer = { type: "bearer", bearer: [{ key: "token", value: "t" }] };
    const events = (text: string) => [{ listen: "prerequest", script: { exec: [text] } }, { listen: "test", script: { exec: `${text}Test()` } }];
    const result = parse({
      info: { name: "c" },
      auth: bearer,
      event: events("root"),
      item: [
        { name: "open", auth: { type: "noauth" }, event: events("open"), variable: [{ key: "v", value: 1 }], item: [{ name: "a", request: "http://a/" }, { name: "b", request: { url: "http://b/", auth: bearer } }] },
        { name: "plain", item: [{ name: "c", request: "http://c/" }] },
      ],
    });
    const [open, plain] = result.folders;
    expect(JSON.parse(result.rootFolder.scripts_json!)).toEqual({ preRequest: "root", postResponse: "", tests: "rootTest()" });
    expect(JSON.parse(open.scripts_json!)).toEqual({ preRequest: "open", postResponse: "", tests: "openTest()" });
    expect([open.auth_type, JSON.parse(open.variables_json!)[0]]).toMatchObject(["none", { key: "v", value: "1", enabled: true }]);
    expect([plain.auth_json, plain.scripts_json]).toEqual([undefined, undefined]);
    expect(result.requests.map((request) => [request.name, request.draft.auth.type])).toEqual([["a", "none"], ["b", "bearer"], ["c", "inherit"]]);
  });

  it("warns, naming the request or folder and the type, for auth types it does not import", () => {
    const result = parse({ info: {}, item: [{ name: "f", auth: { type: "digest" }, item: [{ name: "r", request: { url: "http://a/", auth: { type: "oauth1" } } }, { name: "s", request: "http://s/" }] }] });
    expect(result.warnings.map((warning) => [warning.path, warning.message])).toEqual([
      ["f", 'Folder "f" uses "digest" authentication, which is not imported; its requests are sent without it.'],
      ["r", 'Request "r" uses "oauth1" authentication, which is not imported; it is sent without authentication.'],
    ]);
    expect(result.requests.map((request) => request.draft.auth.type)).toEqual(["none", "none"]);
    expect(result.folders[0].auth_json).toBeUndefined();
  });

  it("warns for a file body, naming the request", () => {
    expect(parse({ info: {}, item: [{ name: "up", request: { url: "http://a/", method: "PUT", body: { mode: "file", file: { src: "/x.bin" } } } }] }).warnings).toEqual([
      { path: "up", message: 'Request "up" has a file body, which is not imported; it is sent without a body.' },
    ]);
  });

  it("a noauth request sends none even under a collection with auth", () => {
    expect(one({ url: "http://a/", auth: { type: "noauth" } }, { auth: { type: "bearer", bearer: [{ key: "token", value: "t" }] } }).auth).toEqual({ type: "none" });
  });

  it("a url object with an empty host list gives only the path", () => {
    expect(one({ url: { host: [], path: ["a", "b"] } }).url).toBe("/a/b");
  });

  it.each([
    ["header", { url: "http://a/", header: { Accept: "x" } }],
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
