// @vitest-environment node
import { describe, expect, it } from "vitest";
import {
  checkGraphqlVariables,
  createGraphqlBody,
  createRequestDraft,
  DEFAULT_GRAPHQL_VARIABLES,
  getGraphqlBody,
  graphqlBodyFromText,
  graphqlBodyPatch,
  graphqlBodyToText,
  normalizeVariablesText,
  parseStoredBody,
  serializeDraftBody,
  type BodyType,
  type RequestDraft,
} from ".";

const draft = (changes: Partial<RequestDraft>): RequestDraft => ({ ...createRequestDraft("d"), ...changes });

describe("stored body form", () => {
  const fields = [
    { id: "1", key: "name", type: "text" as const, value: "Ada", enabled: true },
    { id: "2", key: "upload", type: "file" as const, value: "2 files", enabled: false, filePaths: ["/a/x.bin", "/a/y.bin"] },
  ];
  const graphql = { ...createGraphqlBody("query Q { a }"), variables: '{"id": 7}', operationName: " Q " };

  it.each<[BodyType, Partial<RequestDraft>, string, Partial<RequestDraft>]>([
    ["none", { body: "" }, "", { body: "" }],
    ["json", { body: '{ "a": 1 }' }, '{ "a": 1 }', { body: '{ "a": 1 }' }],
    ["x-www-form-urlencoded", { body: "a=1&b=2" }, "a=1&b=2", { body: "a=1&b=2" }],
    ["raw", { body: "plain text\n" }, "plain text\n", { body: "plain text\n" }],
    ["xml", { body: "<a/>" }, "<a/>", { body: "<a/>" }],
    ["html", { body: "<p>hi</p>" }, "<p>hi</p>", { body: "<p>hi</p>" }],
    ["binary", { body: "/tmp/file.bin" }, "/tmp/file.bin", { body: "/tmp/file.bin" }],
    ["form-data", { body: "ignored", formDataFields: fields }, JSON.stringify(fields), { body: "", formDataFields: fields }],
    [
      "graphql",
      { graphql },
      '{\n  "query": "query Q { a }",\n  "variables": {\n    "id": 7\n  },\n  "operationName": "Q"\n}',
      { graphql: { ...graphql, variables: '{\n  "id": 7\n}', operationName: "Q" } },
    ],
  ])("round-trips a %s body", (bodyType, changes, storedText, read) => {
    const stored = serializeDraftBody(draft({ bodyType, ...changes }));
    expect(stored).toBe(storedText);
    const parsed = parseStoredBody(bodyType, stored);
    expect(parsed).toMatchObject({ formDataFields: [], ...read });
    if (bodyType === "graphql") expect(parsed.body).toBe(stored);
    else expect(parsed.graphql).toBeUndefined();
  });

  it.each([
    ["text that is not JSON", "{nope"],
    ["a JSON object", '{"a":1}'],
  ])("reads a form-data body of %s as no fields", (_, text) => {
    expect(parseStoredBody("form-data", text)).toEqual({ body: "", formDataFields: [] });
  });

  it("reads an empty graphql body as an empty query whose text holds only the query", () => {
    const parsed = parseStoredBody("graphql", "");
    expect(parsed.graphql?.query).toBe("");
    expect(JSON.parse(parsed.body)).toEqual({ query: "" });
  });

  it("keeps a graphql body's stored text as stored", () => {
    const text = '{"query":"{ a }"}';
    expect(parseStoredBody("graphql", text).body).toBe(text);
  });
});

describe("GraphQL text", () => {
  it("leaves out empty variables and trims the operation name", () => {
    const text = graphqlBodyToText({ ...createGraphqlBody("{ a }"), variables: "{}", operationName: "  Op " });
    expect(text).toBe('{\n  "query": "{ a }",\n  "operationName": "Op"\n}');
  });

  it.each([
    ["[1, 2]", "Variables must be a JSON object"],
    ["null", "Variables must be a JSON object"],
    ["7", "Variables must be a JSON object"],
  ])("refuses variables %s", (variables, message) => {
    expect(() => graphqlBodyToText({ ...createGraphqlBody(), variables })).toThrow(message);
    expect(checkGraphqlVariables(variables)).toEqual({ ok: false, error: message });
  });

  it("passes the JSON reader's message on for variables that are not JSON", () => {
    const check = checkGraphqlVariables("{ oops");
    expect(check.ok).toBe(false);
    if (!check.ok) expect(check.error).not.toBe("");
    expect(checkGraphqlVariables("   ")).toEqual({ ok: true, value: undefined });
  });

  it.each<[string, string | undefined, Partial<ReturnType<typeof graphqlBodyFromText>>]>([
    ["an empty text", "", { query: "", variables: DEFAULT_GRAPHQL_VARIABLES, operationName: null }],
    ["no text", undefined, { query: "" }],
    ["a bare selection", "  { viewer { id } }  ", { query: "{ viewer { id } }", variables: DEFAULT_GRAPHQL_VARIABLES }],
    ["a document with object variables", '{"query":" q ","variables":{"a":[1]}}', { query: " q ", variables: '{\n  "a": [\n    1\n  ]\n}' }],
    ["a document with text variables", '{"query":"q","variables":"{\\"a\\":1}"}', { variables: '{\n  "a": 1\n}' }],
    ["a blank operation name", '{"query":"q","operationName":"  "}', { operationName: null }],
    ["a JSON list", "[1]", { query: "[1]" }],
    ["a document whose query is no text", '{"query":5}', { query: '{"query":5}' }],
  ])("reads %s", (_, text, expected) => {
    expect(graphqlBodyFromText(text)).toMatchObject({ schemaSource: "none", transport: "http", ...expected });
  });

  it.each<[unknown, string]>([
    [undefined, DEFAULT_GRAPHQL_VARIABLES],
    [null, DEFAULT_GRAPHQL_VARIABLES],
    ["  ", DEFAULT_GRAPHQL_VARIABLES],
    ["not json ", "not json "],
    ['{"a":1}', '{\n  "a": 1\n}'],
    [{ b: true }, '{\n  "b": true\n}'],
    [5, "5"],
  ])("normalizes variables %j", (value, text) => {
    expect(normalizeVariablesText(value)).toBe(text);
  });

  it("fills a held body's missing members and falls back to the body text", () => {
    const held = getGraphqlBody(draft({ bodyType: "graphql", graphql: { query: "q" } as never }));
    expect(held).toEqual({ query: "q", variables: DEFAULT_GRAPHQL_VARIABLES, operationName: null, schemaSource: "none", transport: "http" });
    expect(getGraphqlBody(draft({ bodyType: "graphql", body: "{ b }" }))?.query).toBe("{ b }");
    expect(getGraphqlBody(draft({ bodyType: "json" }))).toBeUndefined();
  });

  it.each([
    ["GET", "POST"],
    ["HEAD", "POST"],
    ["CONNECT", "POST"],
    ["PUT", undefined],
    ["PATCH", undefined],
    ["DELETE", undefined],
    ["get", undefined],
  ])("turns a %s draft into %s when asked to ensure POST", (method, changed) => {
    const body = createGraphqlBody("{ a }");
    const patch = graphqlBodyPatch(draft({ method }), body, { ensurePostMethod: true });
    expect(patch.method).toBe(changed);
    expect(patch).toMatchObject({ graphql: body, bodyType: "graphql", body: graphqlBodyToText(body) });
    expect(graphqlBodyPatch(draft({ method }), body).method).toBeUndefined();
  });

  it("keeps the last body text while the variables do not read", () => {
    const patch = graphqlBodyPatch(draft({ body: "before" }), { ...createGraphqlBody(), variables: "{ half" });
    expect(patch.body).toBe("before");
    expect(patch.graphql?.variables).toBe("{ half");
  });
});
