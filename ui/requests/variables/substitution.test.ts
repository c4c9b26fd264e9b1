// @vitest-environment node
import { describe, expect, it } from "vitest";
import { createGraphqlBody, createRequestDraft, type RequestAuth, type RequestDraft } from "../../foundation/model";
import {
  findVariableReferences,
  substituteAuthVariables,
  substituteRequestVariables,
  substituteVariables,
  unresolvedUrlMessage,
} from "./index";

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

describe("substituteVariables", () => {
  const variables = { host: "api.test", id: "42", "": "empty-name", nested: "{{host}}", Token: "T", count: 3, flag: false, user: { id: 7, tags: ["a"] }, none: null };

  const cases: Array<{ why: string; text: string; expected: string }> = [
    { why: "replaces a defined name", text: "https://{{host}}/users/{{id}}", expected: "https://api.test/users/42" },
    { why: "ignores spaces and line breaks around the name", text: "{{ host }}|{{\n\tid\n}}", expected: "api.test|42" },
    { why: "matches names case-sensitively", text: "{{token}} {{Token}}", expected: "{{token}} T" },
    { why: "replaces only the innermost reference of nested braces", text: "{{a{{id}}}}", expected: "{{a42}}" },
    { why: "treats {{}} as no reference", text: "x{{}}y", expected: "x{{}}y" },
    { why: "treats {{ }} as the empty name", text: "x{{ }}y", expected: "xempty-namey" },
    { why: "keeps an unknown reference exactly as written", text: "a{{  missing  }}b", expected: "a{{  missing  }}b" },
    { why: "does not rescan an inserted value", text: "{{nested}}", expected: "{{host}}" },
    { why: "inserts values that scripts stored as numbers and booleans as text", text: "{{count}}/{{flag}}", expected: "3/false" },
    { why: "inserts objects and lists that scripts stored as their JSON text", text: "{{user}} {{none}}", expected: '{"id":7,"tags":["a"]} null' },
    { why: "leaves a text without braces alone", text: "plain text", expected: "plain text" },
    { why: "leaves an empty text alone", text: "", expected: "" },
    { why: "does not read names from the map's prototype", text: "{{constructor}}{{toString}}", expected: "{{constructor}}{{toString}}" },
    { why: "keeps stray single braces", text: "{ {{id}} }}", expected: "{ 42 }}" },
  ];
  it.each(cases)("$why", ({ text, expected }) => {
    expect(substituteVariables(text, variables)).toBe(expected);
  });

  it("gives each dynamic reference its own fresh value, also with spaces inside the braces", () => {
    const [first, second, third] = substituteVariables("{{$uuid}} {{$uuid}} {{ $uuid }}", {}).split(" ");
    for (const value of [first, second, third]) expect(value).toMatch(UUID);
    expect(new Set([first, second, third]).size).toBe(3);
  });

  it("resolves {{uuid}} without the dollar as a dynamic variable unless a scope defines uuid", () => {
    expect(substituteVariables("{{uuid}}", {})).toMatch(UUID);
    expect(substituteVariables("{{uuid}}", { uuid: "mine" })).toBe("mine");
    expect(substituteVariables("{{$uuid}}", { $uuid: "also mine" })).toBe("also mine");
  });

  it("keeps a dollar name that no table entry has", () => {
    expect(substituteVariables("{{$nothing}}", {})).toBe("{{$nothing}}");
  });
});

describe("findVariableReferences", () => {
  it.each([
    { text: "https://{{host}}/{{ id }}/{{host}}/{{other}}", names: ["host", "id", "other"] },
    { text: "{{a{{b}}}}", names: ["b"] },
    { text: "{{}} and {{ }}", names: [""] },
    { text: "no references", names: [] },
  ])("finds $names in $text", ({ text, names }) => {
    expect(findVariableReferences(text)).toEqual(names);
  });

  it("reports each unresolved URL name once, in order, written back in braces", () => {
    const url = substituteVariables("https://{{host}}/{{ missing }}/{{$uuid}}/{{missing}}/{{other}}", { host: "h" });
    expect(unresolvedUrlMessage(findVariableReferences(url))).toBe("Unresolved variable(s) in URL: {{missing}}, {{other}}");
  });
});

describe("substituteAuthVariables", () => {
  const vars = { t: "TOKEN", u: "USER", p: "PASS", k: "KEY", v: "VALUE" };
  const cases: Array<{ auth: RequestAuth; expected: RequestAuth }> = [
    {
      auth: { type: "bearer", bearer: { token: "{{t}}" }, basic: { username: "{{u}}", password: "{{p}}" } },
      expected: { type: "bearer", bearer: { token: "TOKEN" }, basic: { username: "{{u}}", password: "{{p}}" } },
    },
    { auth: { type: "basic", basic: { username: "{{u}}", password: "{{p}}" } }, expected: { type: "basic", basic: { username: "USER", password: "PASS" } } },
    {
      auth: { type: "apikey", apikey: { key: "{{k}}", value: "{{v}}", addTo: "query" } },
      expected: { type: "apikey", apikey: { key: "KEY", value: "VALUE", addTo: "query" } },
    },
    { auth: { type: "jwt", jwt: { token: "{{t}}" } }, expected: { type: "jwt", jwt: { token: "TOKEN" } } },
    { auth: { type: "custom", custom: { key: "{{k}}", value: "{{v}}" } }, expected: { type: "custom", custom: { key: "KEY", value: "VALUE" } } },
    { auth: { type: "oauth2", oauth2: { accessToken: "{{t}}" } }, expected: { type: "oauth2", oauth2: { accessToken: "TOKEN" } } },
    { auth: { type: "bearer" }, expected: { type: "bearer" } },
    { auth: { type: "inherit", bearer: { token: "{{t}}" } }, expected: { type: "inherit", bearer: { token: "{{t}}" } } },
    { auth: { type: "none", bearer: { token: "{{t}}" } }, expected: { type: "none", bearer: { token: "{{t}}" } } },
  ];
  it.each(cases)("substitutes only the $auth.type part", ({ auth, expected }) => {
    const before = structuredClone(auth);
    expect(substituteAuthVariables(auth, vars)).toEqual(expected);
    expect(auth).toEqual(before);
  });

  it("copies a part stored as null instead of failing", () => {
    const auth = { type: "bearer", bearer: null } as unknown as RequestAuth;
    expect(substituteAuthVariables(auth, vars)).toEqual({ type: "bearer", bearer: null });
  });
});

describe("substituteRequestVariables", () => {
  const base = (): RequestDraft => ({
    ...createRequestDraft("{{name}}"),
    method: "{{method}}",
    url: "https://{{host}}/items",
    params: [{ id: "p1", key: "{{k}}", value: "{{v}}", enabled: false }],
    headers: [{ id: "h1", key: "X-{{k}}", value: "{{v}}", enabled: true }],
    bodyType: "json",
    body: '{"id": "{{v}}"}',
    formDataFields: [{ id: "f1", key: "{{k}}", type: "file", value: "{{v}}", enabled: true, filePaths: ["/tmp/{{v}}.txt"] }],
    auth: { type: "bearer", bearer: { token: "{{v}}" } },
    scripts: { preRequest: "pm.x = '{{v}}'", postResponse: "", tests: "" },
    tags: ["{{v}}"],
  });
  const vars = { host: "h.test", k: "K", v: "V", name: "N", method: "DELETE" };

  it("substitutes URL, rows (disabled too), body, form fields and auth, and leaves method, name, scripts and tags", () => {
    const request = base();
    const before = structuredClone(request);
    const result = substituteRequestVariables(request, vars);
    expect(result.url).toBe("https://h.test/items");
    expect(result.params).toEqual([{ id: "p1", key: "K", value: "V", enabled: false }]);
    expect(result.headers).toEqual([{ id: "h1", key: "X-K", value: "V", enabled: true }]);
    expect(result.body).toBe('{"id": "V"}');
    expect(result.formDataFields).toEqual([{ id: "f1", key: "K", type: "file", value: "V", enabled: true, filePaths: ["/tmp/V.txt"] }]);
    expect(result.auth).toEqual({ type: "bearer", bearer: { token: "V" } });
    expect(result.method).toBe("{{method}}");
    expect(result.name).toBe("{{name}}");
    expect(result.scripts).toEqual(request.scripts);
    expect(result.tags).toEqual(["{{v}}"]);
    expect(request).toEqual(before);
  });

  it("still produces dynamic values with an empty map", () => {
    const result = substituteRequestVariables({ ...base(), url: "https://x.test/{{$uuid}}/{{host}}" }, {});
    expect(result.url).toMatch(/^https:\/\/x\.test\/[0-9a-f-]{36}\/\{\{host\}\}$/);
  });

  const graphqlRequest = (variables: string, operationName: string | null = null): RequestDraft => ({
    ...base(),
    bodyType: "graphql",
    body: "stale",
    graphql: { ...createGraphqlBody("query Q { user(id: {{v}}) }"), variables, operationName },
  });

  it("rebuilds a GraphQL body with a substituted number in its variables object", () => {
    const result = substituteRequestVariables(graphqlRequest('{"limit": {{n}}}', "{{op}}"), { v: "7", n: "25", op: "Q" });
    expect(JSON.parse(result.body)).toEqual({ query: "query Q { user(id: 7) }", variables: { limit: 25 }, operationName: "Q" });
    expect(result.graphql?.operationName).toBe("Q");
  });

  it("turns an empty operation name into null", () => {
    expect(substituteRequestVariables(graphqlRequest("{}", ""), {}).graphql?.operationName).toBeNull();
  });

  it.each([
    { why: "an unresolved unquoted reference leaves invalid JSON", variables: '{"limit": {{n}}}', vars: {}, message: /JSON/ },
    { why: "variables that become a list", variables: "{{list}}", vars: { list: "[1, 2]" }, message: /^Variables must be a JSON object$/ },
    { why: "variables that become null", variables: "{{nothing}}", vars: { nothing: "null" }, message: /^Variables must be a JSON object$/ },
  ])("fails the whole substitution when $why", ({ variables, vars: map, message }) => {
    expect(() => substituteRequestVariables(graphqlRequest(variables), map)).toThrow(message);
  });
});
