// @vitest-environment node
import { buildSchema, graphqlSync, parse } from "graphql";
import { afterEach, describe, expect, it } from "vitest";
import { createGraphqlBody, createRequestDraft, type GraphqlBody, type RequestDraft } from "../../foundation/model";
import { initDraft } from "../../foundation/store";
import { makeTestStore } from "../../foundation/appStore/testStore";
import {
  INTROSPECTION_QUERY,
  SCHEMA_CACHE_TTL_MS,
  analyzeGraphqlResponse,
  clearSchemaCache,
  draftSchemaCacheKey,
  fetchSchema,
  formatTypeRef,
  getCachedSchema,
  graphqlBodyError,
  introspectionPayload,
  introspectionRequestBody,
  listOperationNames,
  operationNamesOfQuery,
  parseIntrospectionResponse,
  putCachedSchema,
  schemaStatusText,
  validateGraphqlBody,
  type SchemaDocs,
} from ".";

const SDL = `
  "The root"
  type Query { user(id: ID!, active: Boolean = true): User, tags: [String!]! }
  type Mutation { rename(name: String!): User }
  type Subscription { changed: User }
  type User { id: ID!, name: String @deprecated(reason: "use handle") }
  enum Role { ADMIN, GUEST }
  input Filter { role: Role }
`;

// The answer a real server gives to our introspection query.
const introspectionAnswer = (): Record<string, unknown> => graphqlSync({ schema: buildSchema(SDL), source: INTROSPECTION_QUERY }) as Record<string, unknown>;

const body = (changes: Partial<GraphqlBody>): GraphqlBody => ({ ...createGraphqlBody(""), ...changes });

describe("checking a GraphQL body", () => {
  const cases: Array<{ name: string; body: Partial<GraphqlBody>; issues: Array<[string, string | RegExp]> }> = [
    { name: "a blank query is required", body: { query: "  " }, issues: [["query", "GraphQL query is required"]] },
    { name: "a query that does not parse reports the parser", body: { query: "query {" }, issues: [["query", /^Syntax Error/]] },
    { name: "a JSON list as variables fails", body: { query: "{ a }", variables: "[1]" }, issues: [["variables", "Variables must be a JSON object"]] },
    { name: "variables that are no JSON fail with the reader's message", body: { query: "{ a }", variables: "{" }, issues: [["variables", /JSON/]] },
    { name: "blank variables pass", body: { query: "{ a }", variables: " " }, issues: [] },
    { name: "a name not in the document is not found", body: { query: "query Only { a }", operationName: " Other " }, issues: [["operationName", 'Operation "Other" not found in document']] },
    { name: "a document of anonymous operations accepts any name", body: { query: "{ a }", operationName: "Other" }, issues: [] },
    { name: "a matching name passes", body: { query: "query A { a } query B { b }", operationName: "B" }, issues: [] },
    { name: "a parse failure is reported once", body: { query: "query A {", operationName: "B", variables: "1" }, issues: [["query", /^Syntax Error/], ["variables", "Variables must be a JSON object"]] },
  ];
  it.each(cases)("$name", ({ body: changes, issues }) => {
    const found = validateGraphqlBody(body(changes));
    expect(found.map((issue) => issue.field)).toEqual(issues.map(([field]) => field));
    found.forEach((issue, index) => expect(issue.message).toMatch(issues[index][1]));
  });

  it("stops a send with the first issue, or for a missing body", () => {
    expect(graphqlBodyError(undefined)).toBe("GraphQL configuration is missing");
    expect(graphqlBodyError(body({ query: "", variables: "[]" }))).toBe("GraphQL query is required");
    expect(graphqlBodyError(body({ query: "{ a }" }))).toBeNull();
  });

  it("lists named operations in order, skipping anonymous ones and fragments", () => {
    expect(listOperationNames(parse("query A { a } { b } fragment F on T { c } mutation M { d } subscription S { e }"))).toEqual(["A", "M", "S"]);
    expect(operationNamesOfQuery("query A {")).toEqual([]);
  });
});

describe("reading an introspection answer", () => {
  it("builds the schema model from a real server's answer", () => {
    const result = parseIntrospectionResponse(JSON.stringify(introspectionAnswer()));
    if (!result.ok) throw new Error(result.error);
    const docs: SchemaDocs = result.docs;
    expect(Object.keys(result.schemaJson)).toEqual(["__schema"]);
    expect([docs.queryTypeName, docs.mutationTypeName, docs.subscriptionTypeName]).toEqual(["Query", "Mutation", "Subscription"]);
    expect(docs.queries.map((field) => `${field.name}: ${formatTypeRef(field.type)}`)).toEqual(["user: User", "tags: [String!]!"]);
    expect(docs.queries[0].args.map((arg) => [arg.name, formatTypeRef(arg.type), arg.defaultValue])).toEqual([
      ["id", "ID!", null],
      ["active", "Boolean", "true"],
    ]);
    expect(docs.mutations.map((field) => field.name)).toEqual(["rename"]);
    expect(docs.subscriptions.map((field) => field.name)).toEqual(["changed"]);
    const names = docs.types.map((type) => type.name);
    expect(names.some((name) => name.startsWith("__"))).toBe(false);
    expect(result.typeCount).toBe(names.length);
    expect(names).toEqual(expect.arrayContaining(["Query", "User", "Role", "Filter", "String", "Boolean", "ID"]));
    const user = docs.types.find((type) => type.name === "User")!;
    expect(user.fields[1]).toMatchObject({ name: "name", isDeprecated: true, deprecationReason: "use handle" });
    expect(user.enumValues).toBeUndefined();
    expect(docs.types.find((type) => type.name === "Role")!.enumValues).toEqual([
      { name: "ADMIN", description: null },
      { name: "GUEST", description: null },
    ]);
    expect(docs.types.find((type) => type.name === "Filter")!.inputFields!.map((field) => field.name)).toEqual(["role"]);
  });

  it("succeeds when the answer has both errors and a schema", () => {
    const answer = { ...introspectionAnswer(), errors: [{ message: "partial" }] };
    expect(parseIntrospectionResponse(JSON.stringify(answer)).ok).toBe(true);
  });

  const schemaWith = (mutate: (schema: { types: Array<Record<string, unknown>> }) => void) => {
    const answer = introspectionAnswer() as { data: { __schema: { types: Array<Record<string, unknown>> } } };
    mutate(answer.data.__schema);
    return JSON.stringify(answer);
  };

  it.each([
    ["<html>Unauthorized</html>", "Introspection response is not valid JSON"],
    ["[1]", "Introspection response must be a JSON object"],
    ["null", "Introspection response must be a JSON object"],
    ['{"errors":[{"message":"Not authorised"}],"data":null}', "Not authorised"],
    ['{"errors":[{"message":"a"},{"code":1},{"message":"b"}]}', "a; b"],
    ['{"errors":[{}]}', "Introspection failed"],
    ['{"data":{}}', "Introspection response missing data.__schema"],
    ['{"data":{"__schema":[]}}', "Introspection response missing data.__schema"],
    [schemaWith((schema) => schema.types.splice(schema.types.findIndex((type) => type.name === "User"), 1)), /User/],
    [schemaWith((schema) => (schema.types.find((type) => type.name === "Role")!.kind = "WHATEVER")), /Role/],
  ] as Array<[string, string | RegExp]>)("fails %s", (text, message) => {
    const result = parseIntrospectionResponse(text);
    expect(result.ok).toBe(false);
    if (!result.ok) expect(result.error).toMatch(message);
  });

  it.each([
    [{ kind: "NON_NULL", name: null, ofType: { kind: "LIST", name: null, ofType: { kind: "NON_NULL", name: null, ofType: { kind: "SCALAR", name: "String", ofType: null } } } }, "[String!]!"],
    [{ kind: "LIST", name: null, ofType: null }, "Unknown"],
    [{ kind: "OBJECT", name: "User", ofType: null }, "User"],
  ])("writes a type reference as %#", (type, text) => {
    expect(formatTypeRef(type)).toBe(text);
  });

  it("asks with the standard introspection query in one JSON member", () => {
    expect(JSON.parse(introspectionRequestBody())).toEqual({ query: INTROSPECTION_QUERY });
    expect(INTROSPECTION_QUERY).toContain("query IntrospectionQuery");
    expect(INTROSPECTION_QUERY.match(/ofType/g)).toHaveLength(9);
    expect(INTROSPECTION_QUERY).not.toContain("isOneOf");
  });
});

describe("the schema cache", () => {
  afterEach(() => clearSchemaCache());
  const docs: SchemaDocs = { queries: [], mutations: [], subscriptions: [], types: [], queryTypeName: null, mutationTypeName: null, subscriptionTypeName: null };

  it("gives back a schema fetched 29 minutes ago and drops one fetched 31 minutes ago", () => {
    const now = 10_000_000;
    putCachedSchema("fresh", { endpoint: "e", docs, schemaJson: {}, typeCount: 3 }, now - 29 * 60_000);
    putCachedSchema("stale", { endpoint: "e", docs, schemaJson: {}, typeCount: 3 }, now - 31 * 60_000);
    expect(getCachedSchema("fresh", SCHEMA_CACHE_TTL_MS, now)?.typeCount).toBe(3);
    expect(getCachedSchema("stale", SCHEMA_CACHE_TTL_MS, now)).toBeUndefined();
    expect(getCachedSchema("stale", Number.MAX_SAFE_INTEGER, now)).toBeUndefined();
  });

  it("keys by endpoint and authentication type", () => {
    const draft = { ...createRequestDraft(), url: " https://api.test/graphql " };
    const keys = new Set([
      draftSchemaCacheKey(draft),
      draftSchemaCacheKey({ ...draft, url: "https://api.test/graphql" }),
      draftSchemaCacheKey({ ...draft, url: "https://other.test/graphql" }),
      draftSchemaCacheKey({ ...draft, auth: { type: "bearer", bearer: { token: "t" } } }),
    ]);
    expect(keys.size).toBe(3);
  });

  it("words the status line with the type count and the age", () => {
    const entry = putCachedSchema("k", { endpoint: "e", docs, schemaJson: {}, typeCount: 12 }, 1_000_000);
    expect(schemaStatusText({ entry }, 1_030_000)).toBe("12 types · fetched just now");
    expect(schemaStatusText({ entry }, 1_000_000 + 125_000)).toBe("12 types · fetched 2m ago");
    expect(schemaStatusText({ entry }, 1_000_000 + 7_300_000)).toBe("12 types · fetched 2h ago");
    expect(schemaStatusText({ entry, error: "boom" })).toBe("boom");
    expect(schemaStatusText({})).toBe("No schema loaded");
  });
});

describe("fetching the schema", () => {
  const graphqlDraft = (changes: Partial<RequestDraft> = {}): RequestDraft => ({
    ...createRequestDraft("GraphQL"),
    method: "POST",
    url: "https://{{host}}/graphql",
    bodyType: "graphql",
    graphql: createGraphqlBody("{ a }"),
    ...changes,
  });

  it("posts the introspection query as JSON with at least a 30-second timeout and the draft's auth", () => {
    const payload = introspectionPayload(graphqlDraft({ auth: { type: "bearer", bearer: { token: "{{token}}" } }, params: [{ id: "p", key: "v", value: "1", enabled: true }] }), {
      ignoreSsl: true,
      timeoutMs: 5_000,
      variables: { host: "api.test", token: "secret" },
      cookies: [],
    });
    expect(payload).toMatchObject({ method: "POST", url: "https://api.test/graphql?v=1", body_type: "json", timeout_ms: 30_000, ignore_ssl: true });
    expect(JSON.parse(payload.body!)).toEqual({ query: INTROSPECTION_QUERY });
    expect(payload.headers).toEqual([
      { key: "Content-Type", value: "application/json", enabled: true },
      { key: "Authorization", value: "Bearer secret", enabled: true },
    ]);
    const own = introspectionPayload(graphqlDraft({ headers: [{ id: "c", key: "content-type", value: "application/graphql+json", enabled: true }] }), {
      ignoreSsl: false,
      timeoutMs: 60_000,
      variables: {},
      cookies: [],
    });
    expect(own.headers).toEqual([{ key: "content-type", value: "application/graphql+json", enabled: true }]);
    expect(own.timeout_ms).toBe(60_000);
  });

  it.each([
    ["a tab without a draft", undefined, "No active request"],
    ["a blank URL", graphqlDraft({ url: "  " }), "Enter a GraphQL endpoint URL first"],
  ])("fails for %s", async (_name, draft, message) => {
    const store = makeTestStore();
    if (draft) store.dispatch(initDraft({ tabId: "tab", request: draft }));
    const action = await store.dispatch(fetchSchema("tab"));
    expect(action.meta.requestStatus).toBe("rejected");
    expect(action.payload).toBe(message);
  });
});

describe("analysing a GraphQL result", () => {
  it.each([
    ['{"data":null}', true, "null", "", false, false],
    ['{"data":{"a":1},"errors":[{"message":"x"}],"extensions":{}}', true, '{\n  "a": 1\n}', '[\n  {\n    "message": "x"\n  }\n]', true, true],
    ['{"errors":[]}', true, "", "[]", false, false],
    ['{"extensions":{"cost":1}}', false, "", "", false, false],
    ["[1]", false, "", "", false, false],
    ["not json", false, "", "", false, false],
    ["", false, "", "", false, false],
  ])("reads %s", (text, shaped, dataJson, errorsJson, hasErrors, hasExtensions) => {
    expect(analyzeGraphqlResponse(text)).toMatchObject({ isGraphQLShaped: shaped, dataJson, errorsJson, hasErrors, hasExtensions });
  });
});
