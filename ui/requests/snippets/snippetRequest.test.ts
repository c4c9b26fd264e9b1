// @vitest-environment node
import { describe, expect, it } from "vitest";
import { createRequestDraft, type KeyValueEntry, type RequestDraft } from "../../foundation/model";
import { generateCodeSnippet, prepareSnippetRequest, snippetBodyLiteral, snippetContentType, snippetHasBody, snippetHeaders } from "./index";

const UUID = /[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}/;

const row = (key: string, value: string, enabled = true): KeyValueEntry => ({ id: `row-${key}`, key, value, enabled });

const draft = (fields: Partial<RequestDraft>): RequestDraft => ({ ...createRequestDraft("Snippet"), ...fields });

describe("prepareSnippetRequest: variables", () => {
  const request = draft({
    url: "https://{{host}}/items",
    params: [row("token", "{{token}}")],
    headers: [row("X-Token", "{{token}}"), row("X-Id", "{{$uuid}}")],
  });

  it("writes references as they stand when interpolation is off: encoded in the query, unchanged in headers", () => {
    const prepared = prepareSnippetRequest(request, { host: "api.test", token: "T1" }, false);
    expect(prepared.url).toBe("https://{{host}}/items?token=%7B%7Btoken%7D%7D");
    expect(prepared.headers).toEqual([
      { key: "X-Token", value: "{{token}}" },
      { key: "X-Id", value: "{{$uuid}}" },
    ]);
  });

  it("fills in the variables, and dynamic variables afresh, when interpolation is on", () => {
    const first = prepareSnippetRequest(request, { host: "api.test", token: "T 1" }, true);
    const second = prepareSnippetRequest(request, { host: "api.test", token: "T 1" }, true);
    expect(first.url).toBe("https://api.test/items?token=T%201");
    expect(first.headers[0]).toEqual({ key: "X-Token", value: "T 1" });
    expect(first.headers[1].value).toMatch(UUID);
    expect(second.headers[1].value).not.toBe(first.headers[1].value);
  });

  it("replaces nothing, dynamic variables included, when no variable is active", () => {
    expect(prepareSnippetRequest(request, {}, true).headers[1]).toEqual({ key: "X-Id", value: "{{$uuid}}" });
  });

  it("fills in form fields, file paths, the body and the authentication", () => {
    const variables = { dir: "/srv", name: "ada", secret: "s3" };
    const form = draft({
      method: "POST",
      bodyType: "form-data",
      formDataFields: [
        { id: "a", key: "user", type: "text", value: "{{name}}", enabled: true },
        { id: "b", key: "doc", type: "file", value: "f", enabled: true, filePaths: ["{{dir}}/a.txt"] },
      ],
      auth: { type: "bearer", bearer: { token: "{{secret}}" } },
    });
    const prepared = prepareSnippetRequest(form, variables, true);
    expect(prepared.formData).toEqual([
      { key: "user", type: "text", value: "ada" },
      { key: "doc", type: "file", filePath: "/srv/a.txt" },
    ]);
    expect(prepared.headers).toEqual([{ key: "Authorization", value: "Bearer s3" }]);
    const raw = prepareSnippetRequest(draft({ bodyType: "raw", body: "hi {{name}}" }), variables, true);
    expect(raw.body).toBe("hi ada");
  });
});

describe("prepareSnippetRequest: authentication and parameters", () => {
  const cases: Array<{ why: string; request: RequestDraft; url: string; headers: Array<{ key: string; value: string }> }> = [
    {
      why: "appends the API key as the last query parameter, replacing the URL's own query",
      request: draft({
        url: "http://h.test/p?old=1#top",
        params: [row("q", "a b&c"), row("off", "x", false), row("", "no key")],
        auth: { type: "apikey", apikey: { key: "api_key", value: "k#1", addTo: "query" } },
      }),
      url: "http://h.test/p?q=a%20b%26c&api_key=k%231#top",
      headers: [],
    },
    {
      why: "sends an API key meant for a header as that header",
      request: draft({ url: "http://h.test/", auth: { type: "apikey", apikey: { key: "X-Key", value: "k", addTo: "header" } } }),
      url: "http://h.test/",
      headers: [{ key: "X-Key", value: "k" }],
    },
    {
      why: "drops a typed Authorization header in any case and appends basic credentials after the own headers",
      request: draft({
        url: "http://h.test/",
        headers: [row("AUTHORIZATION", "typed"), row("Accept", "*/*"), row("X-Off", "1", false), row("", "nameless")],
        auth: { type: "basic", basic: { username: "ada", password: "p:w" } },
      }),
      url: "http://h.test/",
      headers: [
        { key: "Accept", value: "*/*" },
        { key: "Authorization", value: "Basic YWRhOnA6dw==" },
      ],
    },
    {
      why: "keeps a typed Authorization header when the authentication adds none, as the send does",
      request: draft({ url: "http://h.test/", headers: [row("Authorization", "typed")], auth: { type: "inherit" } }),
      url: "http://h.test/",
      headers: [{ key: "Authorization", value: "typed" }],
    },
    {
      // The send refuses such credentials; the snippet must still be produced.
      why: "leaves out basic credentials that have no Latin-1 form instead of failing",
      request: draft({ url: "http://h.test/", auth: { type: "basic", basic: { username: "пользователь", password: "✓" } } }),
      url: "http://h.test/",
      headers: [],
    },
    {
      why: "keeps an empty URL empty apart from the parameters",
      request: draft({ url: "", params: [row("a", "1")] }),
      url: "?a=1",
      headers: [],
    },
  ];
  it.each(cases)("$why", ({ request, url, headers }) => {
    const prepared = prepareSnippetRequest(request, {}, true);
    expect(prepared.url).toBe(url);
    expect(prepared.headers).toEqual(headers);
  });
});

describe("prepareSnippetRequest: bodies", () => {
  it("gives one file part per chosen path, and the field's text as the path when none is chosen", () => {
    const prepared = prepareSnippetRequest(
      draft({
        bodyType: "form-data",
        formDataFields: [
          { id: "a", key: "docs", type: "file", value: "2 files", enabled: true, filePaths: ["/a", "/b"] },
          { id: "b", key: "old", type: "file", value: "", enabled: true, filePath: "/legacy" },
          { id: "c", key: "none", type: "file", value: "typed.txt", enabled: true },
          { id: "d", key: "off", type: "text", value: "x", enabled: false },
          { id: "e", key: "", type: "text", value: "nameless", enabled: true },
        ],
      }),
      {},
      false,
    );
    expect(prepared.body).toBeUndefined();
    expect(prepared.formData).toEqual([
      { key: "docs", type: "file", filePath: "/a" },
      { key: "docs", type: "file", filePath: "/b" },
      { key: "old", type: "file", filePath: "/legacy" },
      { key: "none", type: "file", filePath: "typed.txt" },
    ]);
  });

  it("writes the GraphQL request document as the body", () => {
    const prepared = prepareSnippetRequest(
      draft({
        bodyType: "graphql",
        graphql: { query: "query Q { me { id } }", variables: '{"id": "{{id}}"}', operationName: " Q ", schemaSource: "none", transport: "http" },
      }),
      { id: "7" },
      true,
    );
    expect(JSON.parse(prepared.body!)).toEqual({ query: "query Q { me { id } }", variables: { id: "7" }, operationName: "Q" });
  });

  it.each([
    ["a list", "[1, 2]"],
    ["null", "null"],
    ["text that is not JSON", "{ id: "],
  ])("still gives a snippet when the GraphQL variables are %s, leaving them out", (_what, variables) => {
    const request = draft({
      method: "POST",
      url: "http://h.test/graphql",
      bodyType: "graphql",
      graphql: { query: "{ a }", variables, operationName: null, schemaSource: "none", transport: "http" },
    });
    for (const interpolate of [false, true]) {
      const prepared = prepareSnippetRequest(request, { x: "1" }, interpolate);
      expect(JSON.parse(prepared.body!)).toEqual({ query: "{ a }" });
    }
    expect(generateCodeSnippet(request, { x: "1" }, { languageId: "go", clientId: "net-http", interpolateVariables: true })).toContain(
      'strings.NewReader("{\\n  \\"query\\": \\"{ a }\\"\\n}")',
    );
  });

  it("reads a GraphQL body from the stored body text when the draft holds no GraphQL record", () => {
    const prepared = prepareSnippetRequest(draft({ bodyType: "graphql", body: '{"query":"{ b }","variables":{"n":1}}' }), {}, false);
    expect(JSON.parse(prepared.body!)).toEqual({ query: "{ b }", variables: { n: 1 } });
  });

  it("treats an unknown body type as a plain text body", () => {
    const request = draft({ method: "POST", url: "http://h.test/", bodyType: "yaml" as RequestDraft["bodyType"], body: "a: 1" });
    const prepared = prepareSnippetRequest(request, {}, false);
    expect(prepared.body).toBe("a: 1");
    expect(snippetHeaders(prepared)).toEqual([]);
    expect(generateCodeSnippet(request, {}, { languageId: "javascript", clientId: "fetch", interpolateVariables: false })).toContain('  body: "a: 1"');
  });

  it("has no body for the type none or an empty text", () => {
    expect(prepareSnippetRequest(draft({ bodyType: "none", body: "left over" }), {}, false).body).toBeUndefined();
    expect(prepareSnippetRequest(draft({ bodyType: "json", body: "" }), {}, false).body).toBeUndefined();
  });
});

describe("the shared body and header rules", () => {
  const base = { method: "POST", url: "http://h.test/", headers: [] };
  const cases = [
    { bodyType: "json", body: "{}", contentType: "application/json", hasBody: true },
    { bodyType: "graphql", body: '{"query":"{a}"}', contentType: "application/json", hasBody: true },
    { bodyType: "xml", body: "<a/>", contentType: "application/xml", hasBody: true },
    { bodyType: "html", body: "<p>", contentType: "text/html", hasBody: true },
    { bodyType: "x-www-form-urlencoded", body: "a=1", contentType: "application/x-www-form-urlencoded", hasBody: true },
    { bodyType: "raw", body: "x", contentType: undefined, hasBody: true },
    { bodyType: "binary", body: "x", contentType: undefined, hasBody: true },
    { bodyType: "json", body: "", contentType: "application/json", hasBody: false },
  ];
  it.each(cases)("gives the $bodyType body the content type $contentType", ({ bodyType, body, contentType, hasBody }) => {
    const request = { ...base, bodyType, ...(body ? { body } : {}) };
    expect(snippetContentType(request)).toBe(contentType);
    expect(snippetHasBody(request)).toBe(hasBody);
    const added = snippetHeaders(request).find((header) => header.key === "Content-Type");
    expect(added?.value).toBe(hasBody ? contentType : undefined);
  });

  it("prefers the request's own Content-Type header, in any letter case, and adds none beside it", () => {
    const request = { ...base, bodyType: "json", body: "{}", headers: [{ key: "content-TYPE", value: "application/vnd.api+json" }] };
    expect(snippetContentType(request)).toBe("application/vnd.api+json");
    expect(snippetHeaders(request)).toEqual(request.headers);
  });

  it("writes JSON that parses as code and anything else as a string literal", () => {
    expect(snippetBodyLiteral({ ...base, bodyType: "json", body: '{"a":1}' })).toBe('{"a":1}');
    expect(snippetBodyLiteral({ ...base, bodyType: "json", body: "{a" })).toBe('"{a"');
    expect(snippetBodyLiteral({ ...base, bodyType: "xml", body: '<a href="x"/>' })).toBe('"<a href=\\"x\\"/>"');
    expect(snippetBodyLiteral({ ...base, bodyType: "form-data", formData: [{ key: "a", type: "text", value: "1" }] })).toBeUndefined();
  });
});
