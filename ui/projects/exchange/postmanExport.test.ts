// @vitest-environment node
/// <reference types="node" />
import { createServer, type IncomingMessage } from "node:http";
import type { AddressInfo } from "node:net";
import Ajv from "ajv";
import newman from "newman";
import { Collection } from "postman-collection";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { createRequestDraft, type CollectionGraph, type RequestDraft } from "../../foundation/model";
import { postmanExporter } from "./postmanExport";
import { postmanImporter } from "./postmanImport";
import { postmanSchema } from "./testFixtures";

const validateV21 = new Ajv({ strict: false }).compile(postmanSchema("v2.1.0"));

function exportOf(graph: CollectionGraph, includeSecrets = true) {
  const text = postmanExporter.serialize({ data: graph, options: { includeSecrets } });
  const document = JSON.parse(text);
  expect(validateV21(document), JSON.stringify(validateV21.errors)).toBe(true);
  return { text, document };
}

const entry = (key: string, value: string, enabled = true) => ({ id: `${key}-id`, key, value, enabled });

function graphOf(drafts: Array<Partial<RequestDraft>>, folders: CollectionGraph["folders"] = []): CollectionGraph {
  const root = { id: "col", parent_id: null, name: "Checked", sort_order: 0 };
  return {
    rootFolder: root,
    folders: [root, ...folders],
    requests: drafts.map((draft, index) => ({ sort_order: index, collection_id: draft.collectionId ?? "col", draft: { ...createRequestDraft(`r${index}`), ...draft } })),
  };
}

describe("Postman export, item by item", () => {
  it.each<[string, Partial<RequestDraft>, unknown]>([
    ["a URL with only disabled parameters is a text", { url: "http://a/x?y=1", params: [entry("y", "1", false)] }, "http://a/x?y=1"],
    [
      "a URL with enabled parameters is an object a reader can rebuild",
      { url: "http://127.0.0.1:8080/a/b?x=1", params: [entry("x", "1"), entry("off", "2", false)] },
      { raw: "http://127.0.0.1:8080/a/b?x=1", protocol: "http", host: ["127", "0", "0", "1"], port: "8080", path: ["a", "b"], query: [{ key: "x", value: "1", disabled: false }] },
    ],
  ])("%s", (_, draft, url) => {
    expect(exportOf(graphOf([draft])).document.item[0].request.url).toEqual(url);
  });

  it.each<[string, Partial<RequestDraft>, unknown]>([
    ["none is written as noauth", { auth: { type: "none" } }, { type: "noauth" }],
    ["inherit is left out", { auth: { type: "inherit" } }, undefined],
    ["JWT is left out", { auth: { type: "jwt", jwt: { token: "j" } } }, undefined],
    ["bearer", { auth: { type: "bearer", bearer: { token: "t" } } }, { type: "bearer", bearer: [{ key: "token", value: "t", type: "string" }] }],
    [
      "API key in the query",
      { auth: { type: "apikey", apikey: { key: "k", value: "v", addTo: "query" } } },
      { type: "apikey", apikey: [{ key: "key", value: "k", type: "string" }, { key: "value", value: "v", type: "string" }, { key: "in", value: "query", type: "string" }] },
    ],
  ])("auth: %s", (_, draft, auth) => {
    expect(exportOf(graphOf([draft])).document.item[0].request.auth).toEqual(auth);
  });

  it.each<[string, Partial<RequestDraft>, unknown]>([
    ["none has no body", { bodyType: "none" }, undefined],
    ["XML keeps its language", { bodyType: "xml", body: "<a/>" }, { mode: "raw", raw: "<a/>", options: { raw: { language: "xml" } } }],
    ["raw text has no options", { bodyType: "raw", body: "t" }, { mode: "raw", raw: "t" }],
    [
      "urlencoded pieces: empty ones dropped, no = gives an empty value, a second = stays in the value",
      { bodyType: "x-www-form-urlencoded", body: "a%20b=1&&c&d=e=f" },
      { mode: "urlencoded", urlencoded: [{ key: "a b", value: "1" }, { key: "c", value: "" }, { key: "d", value: "e=f" }] },
    ],
    [
      "form-data file fields: one path a text, several a list, none no src",
      {
        bodyType: "form-data",
        formDataFields: [
          { id: "1", key: "one", type: "file", value: "a", enabled: true, filePaths: ["/a"] },
          { id: "2", key: "three", type: "file", value: "3 files", enabled: true, filePaths: ["/a", "/b", "/c"] },
          { id: "3", key: "none", type: "file", value: "", enabled: false },
          { id: "4", key: "t", type: "text", value: "v", enabled: true },
        ],
      },
      {
        mode: "formdata",
        formdata: [
          { key: "one", type: "file", src: "/a", disabled: false },
          { key: "three", type: "file", src: ["/a", "/b", "/c"], disabled: false },
          { key: "none", type: "file", disabled: true },
          { key: "t", value: "v", type: "text", disabled: false },
        ],
      },
    ],
  ])("body: %s", (_, draft, body) => {
    expect(exportOf(graphOf([draft])).document.item[0].request.body).toEqual(body);
  });

  it("blanks secrets unless they are included, writes folders before requests and keeps empty folders", () => {
    const graph = graphOf([{ name: "top", auth: { type: "bearer", bearer: { token: "t" } } }, { name: "inside", collectionId: "f" }], [
      { id: "f", parent_id: "col", name: "F", sort_order: 0 },
      { id: "e", parent_id: "col", name: "Empty", sort_order: 1 },
    ]);
    const { document } = exportOf(graph, false);
    expect(document.item.map((item: { name: string }) => item.name)).toEqual(["F", "Empty", "top"]);
    expect(document.item[1].item).toEqual([]);
    expect(document.item[2].request.auth.bearer[0].value).toBe("");
    expect(document.info).toEqual({ name: "Checked", schema: "https://schema.getpostman.com/json/collection/v2.1.0/collection.json", _postman_id: "col" });
  });

  it("has Postman keep the body of a GET, which it would otherwise drop, and leaves other items alone", () => {
    const items = exportOf(graphOf([{ method: "GET", bodyType: "json", body: "{}" }, { method: "GET" }, { method: "POST", bodyType: "json", body: "{}" }])).document.item;
    expect(items.map((item: { protocolProfileBehavior?: unknown }) => item.protocolProfileBehavior)).toEqual([{ disableBodyPruning: true }, undefined, undefined]);
  });

  it("writes a lone or broken percent sign in an urlencoded body as it stands", () => {
    const body = exportOf(graphOf([{ bodyType: "x-www-form-urlencoded", body: "discount=50%&a=%zz&b=%E2%82%AC&c=%E2%82" }])).document.item[0].request.body;
    expect(body.urlencoded).toEqual([
      { key: "discount", value: "50%" },
      { key: "a", value: "%zz" },
      { key: "b", value: "€" },
      { key: "c", value: "%E2%82" },
    ]);
  });

  it("writes scripts as events and the folder's and collection's auth, leaving out a folder without auth", () => {
    const settings = (auth: object, scripts: object) => ({ auth_type: "x", auth_json: JSON.stringify(auth), scripts_json: JSON.stringify(scripts) });
    const graph = graphOf([{ name: "r", collectionId: "f", scripts: { preRequest: "a();\nb();", postResponse: "post();", tests: "t();" } }], [
      { id: "f", parent_id: "col", name: "F", sort_order: 0, ...settings({ type: "basic", basic: { username: "u", password: "p" } }, { preRequest: "", postResponse: "", tests: "f();" }) },
      { id: "g", parent_id: "col", name: "G", sort_order: 1, ...settings({ type: "none" }, {}) },
    ]);
    graph.rootFolder = { ...graph.rootFolder, ...settings({ type: "bearer", bearer: { token: "t" } }, { preRequest: "root();", postResponse: "", tests: "" }) };
    const { document } = exportOf(graph, false);
    const script = (listen: string, exec: string[]) => ({ listen, script: { type: "text/javascript", exec } });
    expect(document.event).toEqual([script("prerequest", ["root();"])]);
    expect(document.auth).toEqual({ type: "bearer", bearer: [{ key: "token", value: "", type: "string" }] });
    const [folder, empty] = document.item;
    expect([folder.event, folder.auth.type, folder.auth.basic[1].value]).toEqual([[script("test", ["f();"])], "basic", ""]);
    expect([empty.auth, empty.event]).toEqual([undefined, undefined]);
    expect(folder.item[0].event).toEqual([script("prerequest", ["a();", "b();"]), script("test", ["post();", "", "t();"])]);
  });

  it("writes the variables of the active environment, else of the imported one, with secrets blanked unless only a reference", () => {
    const graph = graphOf([]);
    graph.rootFolder = { ...graph.rootFolder, variables_json: JSON.stringify([entry("own", "1"), entry("shared", "root")]) };
    graph.environments = [
      { id: "dev", name: "Dev", variables: [entry("shared", "dev")] },
      { id: "imp", name: "Imported Variables", variables: [entry("shared", "imported"), { ...entry("token", "s3cret"), secret: true }, { ...entry("ref", "{{token}}"), secret: true }] },
    ];
    const variables = (activeEnvironmentId: string | null, includeSecrets = false) =>
      JSON.parse(postmanExporter.serialize({ data: graph, options: { includeSecrets }, activeEnvironmentId })).variable.map((v: { key: string; value: string }) => `${v.key}=${v.value}`);
    expect(variables("dev")).toEqual(["own=1", "shared=dev"]);
    expect(variables(null)).toEqual(["own=1", "shared=imported", "token=", "ref={{token}}"]);
    expect(variables(null, true)).toContain("token=s3cret");
    expect(JSON.parse(postmanExporter.serialize({ data: graph, options: { includeVariables: false } })).variable).toEqual([]);
  });
});

// What each exported request must make a Postman runner send.
interface Sent {
  method: string;
  url: string;
  headers: IncomingMessage["headers"];
  body: string;
}

let server: ReturnType<typeof createServer>;
let origin = "";
const received: Sent[] = [];

beforeAll(async () => {
  server = createServer((request, response) => {
    let body = "";
    request.setEncoding("utf8");
    request.on("data", (chunk) => (body += chunk));
    request.on("end", () => {
      received.push({ method: request.method ?? "", url: request.url ?? "", headers: request.headers, body });
      response.writeHead(200, { "content-type": "application/json" }).end("{}");
    });
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  origin = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
});

afterAll(() => new Promise<void>((resolve) => server.close(() => resolve())));

describe("an exported collection in Postman's own readers", () => {
  const drafts = (): Array<Partial<RequestDraft>> => [
    { name: "query", method: "GET", url: `${origin}/items/1?x=1&y=2`, params: [entry("x", "1"), entry("y", "2")], headers: [entry("X-A", "1"), entry("X-Off", "0", false)], auth: { type: "bearer", bearer: { token: "tok" } } },
    { name: "json", method: "POST", url: `${origin}/json`, bodyType: "json", body: '{"a":1}', headers: [entry("Content-Type", "application/json")], auth: { type: "basic", basic: { username: "ann", password: "pw" } } },
    { name: "form", method: "PUT", url: `${origin}/form`, bodyType: "x-www-form-urlencoded", body: "a=1&b=two%20words", auth: { type: "apikey", apikey: { key: "k", value: "v", addTo: "query" } } },
    { name: "graphql", method: "POST", url: `${origin}/graphql`, bodyType: "graphql", body: "", graphql: { query: "{ a }", variables: '{"n":1}', operationName: null, schemaSource: "none", transport: "http" } },
    { name: "nested", method: "DELETE", url: `${origin}/deep`, collectionId: "f", auth: { type: "none" } },
  ];
  const graph = () => graphOf(drafts(), [{ id: "f", parent_id: "col", name: "Folder", sort_order: 0 }]);

  it("loads in postman-collection with each request's method, address and headers", () => {
    const collection = new Collection(exportOf(graph()).document);
    const seen: Array<[string, string, string]> = [];
    collection.forEachItem((item: { name: string; request: { method: string; url: { toString(): string }; headers: { toObject(excludeDisabled: boolean, caseSensitive: boolean): Record<string, string> } } }) => {
      seen.push([item.name, item.request.method, item.request.url.toString()]);
      if (item.name === "query") expect(item.request.headers.toObject(true, true)).toEqual({ "X-A": "1" });
    });
    expect(seen).toEqual([
      ["nested", "DELETE", `${origin}/deep`],
      ["query", "GET", `${origin}/items/1?x=1&y=2`],
      ["json", "POST", `${origin}/json`],
      ["form", "PUT", `${origin}/form`],
      ["graphql", "POST", `${origin}/graphql`],
    ]);
  });

  it("runs in newman, which sends what the requests say, and reads back through the importer", async () => {
    received.length = 0;
    const { document, text } = exportOf(graph());
    const summary = await new Promise<{ run: { failures: unknown[]; stats: { requests: { total: number; failed: number } } } }>((resolve, reject) =>
      newman.run({ collection: document, reporters: [], timeoutRequest: 10_000 }, (error: unknown, result: never) => (error ? reject(error) : resolve(result))),
    );
    expect(summary.run.failures).toEqual([]);
    expect(summary.run.stats.requests).toMatchObject({ total: 5, failed: 0 });
    const byPath = Object.fromEntries(received.map((sent) => [sent.url.split("?")[0], sent]));
    expect(byPath["/items/1"]).toMatchObject({ method: "GET", url: "/items/1?x=1&y=2", headers: { "x-a": "1", authorization: "Bearer tok" } });
    expect(byPath["/items/1"].headers["x-off"]).toBeUndefined();
    expect(byPath["/json"]).toMatchObject({ method: "POST", body: '{"a":1}', headers: { authorization: `Basic ${Buffer.from("ann:pw").toString("base64")}` } });
    expect(byPath["/form"]).toMatchObject({ method: "PUT", url: "/form?k=v", body: "a=1&b=two%20words" });
    expect(JSON.parse(byPath["/graphql"].body)).toEqual({ query: "{ a }", variables: { n: 1 } });
    expect(byPath["/deep"]).toMatchObject({ method: "DELETE" });
    expect(byPath["/deep"].headers.authorization).toBeUndefined();

    const back = postmanImporter.parse(text);
    // The requests that say nothing of their auth inherit the collection's again.
    expect(back.requests.map((request) => [request.name, request.draft.method, request.draft.url, request.draft.auth.type])).toEqual([
      ["nested", "DELETE", `${origin}/deep`, "none"],
      ["query", "GET", `${origin}/items/1?x=1&y=2`, "bearer"],
      ["json", "POST", `${origin}/json`, "basic"],
      ["form", "PUT", `${origin}/form`, "apikey"],
      ["graphql", "POST", `${origin}/graphql`, "none"],
    ]);
  });

  it("runs the exported collection's and folder's scripts and auth in newman", async () => {
    received.length = 0;
    const scripts = (preRequest: string, tests: string) => JSON.stringify({ preRequest, postResponse: "", tests });
    const graph = graphOf([{ name: "inherits", url: `${origin}/inherits`, collectionId: "f", auth: { type: "inherit" }, scripts: { preRequest: "", postResponse: "", tests: "pm.test('own', () => pm.expect(pm.response.code).to.equal(200));" } }], [
      { id: "f", parent_id: "col", name: "F", sort_order: 0, scripts_json: scripts("pm.variables.set('fromFolder', 'yes');", "pm.test('folder', () => {});") },
    ]);
    graph.rootFolder = { ...graph.rootFolder, auth_type: "bearer", auth_json: JSON.stringify({ type: "bearer", bearer: { token: "root-token" } }), scripts_json: scripts("pm.request.headers.add({ key: 'X-From', value: pm.variables.get('fromFolder') || 'root' });", "") };
    const { document } = exportOf(graph);
    const summary = await new Promise<{ run: { failures: unknown[]; executions: Array<{ assertions?: Array<{ assertion: string; error?: unknown }> }> } }>((resolve, reject) =>
      newman.run({ collection: document, reporters: [], timeoutRequest: 10_000 }, (error: unknown, result: never) => (error ? reject(error) : resolve(result))),
    );
    expect(summary.run.failures).toEqual([]);
    // Postman runs a folder's test script before the request's own.
    expect(summary.run.executions[0].assertions?.map((assertion) => assertion.assertion)).toEqual(["folder", "own"]);
    expect(received[0].headers).toMatchObject({ authorization: "Bearer root-token", "x-from": "root" });
  });
});
