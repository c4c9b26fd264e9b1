// @vitest-environment node
import { describe, expect, it } from "vitest";
import { createRequestDraft, type KeyValueEntry, type RequestAuth, type RequestDraft } from "../../foundation/model";
import type { CookieRecord } from "../cookies";
import {
  BASIC_AUTH_LATIN1_ERROR,
  applyAuthHeaders,
  applyAuthQuery,
  buildDisplayUrl,
  buildRequestPayload,
  buildUrlWithParams,
  extractSetCookies,
  isJsonText,
  minifyJson,
  parseJson,
  prettyJson,
  inspectJsonText,
  OFF_THREAD_CHARS,
  stringifyJsonOffThread,
  stringifyResponse,
  splitUrl,
  syncParamsFromUrl,
  toFormDataParts,
} from ".";
import { readResponseJson } from "./jsonOffThread";
import { inspectJson, inspectKeptBodyAhead, runJsonTaskInOrder } from "./jsonTasks";

const row = (key: string, value: string, enabled = true, id = `row-${key}-${value}`): KeyValueEntry => ({ id, key, value, enabled });

const draft = (changes: Partial<RequestDraft> = {}): RequestDraft => ({ ...createRequestDraft("Test"), url: "https://api.test/items", ...changes });

const options = { ignoreSsl: false, timeoutMs: 30000 };

const cookie = (name: string, value: string, domain = "api.test", path = "/"): CookieRecord => ({
  id: `${name}-${value}`,
  domain,
  name,
  value,
  path,
  expires: null,
  secure: false,
  httpOnly: false,
  sameSite: null,
  createdAt: "2026-01-01T00:00:00.000Z",
  updatedAt: "2026-01-01T00:00:00.000Z",
  workspaceId: "default-workspace",
});

describe("authentication rendering", () => {
  const typed = [row("Authorization", "Bearer typed"), row("authorization", "off", false), row("X-Key", "typed")];
  const cases: Array<{ name: string; auth: RequestAuth; headers: Array<[string, string, string]> }> = [
    { name: "none keeps typed Authorization headers", auth: { type: "none" }, headers: [] },
    { name: "inherit (resolving to none) keeps them too", auth: { type: "inherit" }, headers: [] },
    { name: "bearer adds its token", auth: { type: "bearer", bearer: { token: "t0k" } }, headers: [["auth-bearer", "Authorization", "Bearer t0k"]] },
    { name: "bearer with an empty token adds nothing", auth: { type: "bearer", bearer: { token: "" } }, headers: [] },
    { name: "basic encodes user:password", auth: { type: "basic", basic: { username: "aladdin", password: "opensesame" } }, headers: [["auth-basic", "Authorization", "Basic YWxhZGRpbjpvcGVuc2VzYW1l"]] },
    { name: "basic with empty credentials encodes a lone colon", auth: { type: "basic", basic: { username: "", password: "" } }, headers: [["auth-basic", "Authorization", "Basic Og=="]] },
    { name: "basic takes Latin-1 characters as single bytes", auth: { type: "basic", basic: { username: "é", password: "ÿ" } }, headers: [["auth-basic", "Authorization", "Basic 6Tr/"]] },
    { name: "basic without its part adds nothing", auth: { type: "basic" }, headers: [] },
    { name: "an API key for the header follows a typed header of the same name", auth: { type: "apikey", apikey: { key: "X-Key", value: "k", addTo: "header" } }, headers: [["auth-apikey", "X-Key", "k"]] },
    { name: "an API key for the query adds no header", auth: { type: "apikey", apikey: { key: "api_key", value: "k", addTo: "query" } }, headers: [] },
    { name: "an API key with an empty name adds nothing", auth: { type: "apikey", apikey: { key: "", value: "k", addTo: "header" } }, headers: [] },
    { name: "jwt sends its token as a bearer", auth: { type: "jwt", jwt: { token: "a.b.c" } }, headers: [["auth-jwt", "Authorization", "Bearer a.b.c"]] },
    { name: "custom adds its header", auth: { type: "custom", custom: { key: "X-Custom", value: "v" } }, headers: [["auth-custom", "X-Custom", "v"]] },
    { name: "oauth2 sends its access token", auth: { type: "oauth2", oauth2: { accessToken: "acc" } }, headers: [["auth-oauth2", "Authorization", "Bearer acc"]] },
  ];

  it.each(cases)("$name", ({ auth, headers }) => {
    const rendered = applyAuthHeaders(typed, auth);
    const writesAuthorization = headers.some(([, key]) => key === "Authorization");
    // A typed Authorization row goes out only when the auth writes none of its own.
    const kept = writesAuthorization ? [typed[2]] : typed;
    expect(rendered.slice(0, kept.length)).toEqual(kept);
    expect(rendered.slice(kept.length).map((header) => [header.id, header.key, header.value])).toEqual(headers);
  });

  it("drops a typed Authorization row when an API key or custom header of that name is written", () => {
    const auths: RequestAuth[] = [
      { type: "apikey", apikey: { key: "authorization", value: "k", addTo: "header" } },
      { type: "custom", custom: { key: "Authorization", value: "Token x" } },
    ];
    for (const auth of auths) expect(applyAuthHeaders(typed, auth).map((header) => header.id)).toEqual([typed[2].id, auth.type === "apikey" ? "auth-apikey" : "auth-custom"]);
  });

  it("puts an API key meant for the query after every other parameter", () => {
    const params = applyAuthQuery([row("a", "1"), row("b", "2", false)], { type: "apikey", apikey: { key: "api_key", value: "s", addTo: "query" } });
    expect(params.map((param) => [param.id, param.key, param.value, param.enabled])).toEqual([
      ["row-a-1", "a", "1", true],
      ["row-b-2", "b", "2", false],
      ["auth-apikey-query", "api_key", "s", true],
    ]);
  });

  it("fails basic credentials beyond Latin-1 with a message instead of the encoder's exception", () => {
    const request = draft({ auth: { type: "basic", basic: { username: "user", password: "pass€" } } });
    expect(() => buildRequestPayload(request, options)).toThrow(BASIC_AUTH_LATIN1_ERROR);
  });
});

describe("query parameters in the URL", () => {
  it("encodes a value with space, ampersand, equals and brace for sending and for the URL bar", () => {
    const params = [row("q", "a b&c=d{e")];
    expect(buildUrlWithParams("https://h.test/p", params)).toBe("https://h.test/p?q=a%20b%26c%3Dd%7Be");
    expect(buildDisplayUrl("https://h.test/p", params)).toBe("https://h.test/p?q=a%20b%26c%3Dd{e");
  });

  const encodings: Array<{ value: string; standard: string; display: string }> = [
    { value: "{{token}}", standard: "%7B%7Btoken%7D%7D", display: "{{token}}" },
    { value: "100%+#", standard: "100%25%2B%23", display: "100%25%2B%23" },
    { value: "tab\there", standard: "tab%09here", display: "tab%20here" },
    { value: "-_.!~*'()", standard: "-_.!~*'()", display: "-_.!~*'()" },
    { value: "ü/?", standard: "%C3%BC%2F%3F", display: "ü/?" },
    // An escape already written is not encoded a second time.
    { value: "Author%20Name%2f%zz", standard: "Author%20Name%2f%25zz", display: "Author%2520Name%252f%25zz" },
    // A lone surrogate would make the encoder throw.
    { value: "x\uD800", standard: "x%EF%BF%BD", display: "x\uD800" },
  ];
  it.each(encodings)("writes $value as $standard when sent and $display when shown", ({ value, standard, display }) => {
    expect(buildUrlWithParams("u", [row("k", value)])).toBe(`u?k=${standard}`);
    expect(buildDisplayUrl("u", [row("k", value)])).toBe(`u?k=${display}`);
  });

  const queries: Array<{ name: string; url: string; params: KeyValueEntry[]; sent: string }> = [
    {
      // Imported and older stored requests hold their query in the URL alone.
      name: "sends the URL as written when there are no rows at all",
      url: "https://h.test/p?a=1&b=%20x&c=y z#frag",
      params: [],
      sent: "https://h.test/p?a=1&b=%20x&c=y z#frag",
    },
    {
      name: "replaces the URL's own query with the enabled rows that have a key, keeping the fragment",
      url: "https://h.test/p?typed=1#frag",
      params: [row("a", "1"), row("off", "x", false), row("", "nameless"), row(" ", "space")],
      sent: "https://h.test/p?a=1&%20=space#frag",
    },
    {
      name: "drops the URL's own query when every row is disabled or nameless",
      url: "https://h.test/p?typed=1#frag",
      params: [row("off", "x", false), row("", "nameless")],
      sent: "https://h.test/p#frag",
    },
  ];
  it.each(queries)("$name", ({ url, params, sent }) => {
    expect(buildUrlWithParams(url, params)).toBe(sent);
  });

  const splits: Array<[string, string, string, string]> = [
    ["https://h/p?a=1#x?y", "https://h/p", "a=1", "#x?y"],
    ["https://h/p#x", "https://h/p", "", "#x"],
    ["h/p?a?b", "h/p", "a?b", ""],
    ["", "", "", ""],
  ];
  it.each(splits)("splits %s into base, query and fragment", (url, base, query, hash) => {
    expect(splitUrl(url)).toEqual({ base, query, hash });
  });

  it("reuses a row for the first piece of a repeated name and adds a new row for the second", () => {
    const rows = syncParamsFromUrl("https://h/p?a=1&a=2", [row("a", "old", true, "kept")]);
    expect(rows.map((param) => [param.key, param.value, param.enabled])).toEqual([
      ["a", "1", true],
      ["a", "2", true],
    ]);
    expect(rows[0].id).toBe("kept");
    expect(rows[1].id).not.toBe("kept");
  });

  it("keeps a disabled row disabled when the query names it again, and keeps blank rows last", () => {
    const rows = syncParamsFromUrl("u?b=%20x+y&a", [row("a", "1", false, "a"), row("", "", true, "blank"), row("gone", "1")]);
    expect(rows.map((param) => [param.id, param.key, param.value, param.enabled])).toEqual([
      [rows[0].id, "b", " x y", true],
      ["a", "a", "", false],
      ["blank", "", "", true],
    ]);
  });

  it("keeps a piece that does not percent-decode as typed", () => {
    expect(syncParamsFromUrl("u?a%=1%2", []).map((param) => [param.key, param.value])).toEqual([["a%", "1%2"]]);
  });

  it("leaves only blank rows when the query is removed", () => {
    expect(syncParamsFromUrl("u?", [row("a", "1"), row(" ", "", true, "blank")]).map((param) => param.id)).toEqual(["blank"]);
  });
});

describe("buildRequestPayload", () => {
  it("lists the fields in the record's order and leaves absent ones out", () => {
    const payload = buildRequestPayload(draft({ method: "get" }), { ignoreSsl: true, timeoutMs: 5000 });
    expect(Object.keys(payload)).toEqual(["method", "url", "headers", "body_type", "timeout_ms", "ignore_ssl"]);
    expect(payload).toEqual({ method: "get", url: "https://api.test/items", headers: [], body_type: "none", timeout_ms: 5000, ignore_ssl: true });
  });

  it("resolves a dynamic variable in the URL when an empty variable map is given", () => {
    const payload = buildRequestPayload(draft({ url: "https://api.test/{{$uuid}}" }), { ...options, variables: {} });
    expect(payload.url).toMatch(/^https:\/\/api\.test\/[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(buildRequestPayload(draft({ url: "https://api.test/{{$uuid}}" }), options).url).toBe("https://api.test/{{$uuid}}");
  });

  it("drops a query that a variable put into the URL and sends an API key as the last parameter", () => {
    const request = draft({
      url: "{{base}}/items",
      params: [row("page", "2")],
      auth: { type: "apikey", apikey: { key: "api_key", value: "{{secret}}", addTo: "query" } },
    });
    const payload = buildRequestPayload(request, { ...options, variables: { base: "https://api.test?from=var", secret: "s&1" } });
    expect(payload.url).toBe("https://api.test?page=2&api_key=s%261");
    // The host masks this parameter's value in its log lines.
    expect(payload.secret_query_params).toEqual(["api_key"]);
  });

  it("lists a typed header before the API-key header of the same name, and a typed Authorization the auth does not replace", () => {
    const request = draft({
      headers: [row("X-Key", "typed"), row("Authorization", "Bearer stale"), row("Accept", "*/*", false)],
      auth: { type: "apikey", apikey: { key: "X-Key", value: "real", addTo: "header" } },
    });
    expect(buildRequestPayload(request, options).headers).toEqual([
      { key: "X-Key", value: "typed", enabled: true },
      { key: "Authorization", value: "Bearer stale", enabled: true },
      { key: "Accept", value: "*/*", enabled: false },
      { key: "X-Key", value: "real", enabled: true },
    ]);
  });

  it("adds the jar's matching cookies unless an enabled Cookie header is typed", () => {
    const cookies = [cookie("sid", "1"), cookie("sid", "2", "api.test", "/other"), cookie("theme", "dark"), cookie("elsewhere", "x", "other.test")];
    expect(buildRequestPayload(draft(), { ...options, cookies }).headers).toEqual([{ key: "Cookie", value: "sid=1; theme=dark", enabled: true }]);
    const typed = draft({ headers: [row("cookie", "mine")] });
    expect(buildRequestPayload(typed, { ...options, cookies }).headers).toEqual([{ key: "cookie", value: "mine", enabled: true }]);
    const disabled = draft({ headers: [row("Cookie", "mine", false)] });
    expect(buildRequestPayload(disabled, { ...options, cookies }).headers.map((header) => header.value)).toEqual(["mine", "sid=1; theme=dark"]);
    expect(buildRequestPayload(draft(), { ...options, cookies: [cookie("x", "1", "other.test")] }).headers).toEqual([]);
  });

  const graphql = { query: "query Q { a }", variables: '{"id": 1}', operationName: " Q ", schemaSource: "none" as const, transport: "http" as const };
  it("sends a GraphQL body as its document text with a JSON Content-Type", () => {
    const payload = buildRequestPayload(draft({ method: "POST", bodyType: "graphql", graphql }), options);
    expect(payload.body).toBe(JSON.stringify({ query: "query Q { a }", variables: { id: 1 }, operationName: "Q" }, null, 2));
    expect(payload.headers).toEqual([{ key: "Content-Type", value: "application/json", enabled: true }]);
  });

  it("adds no second Content-Type to a GraphQL request that has its own enabled one", () => {
    const headers = [row("content-type", "application/graphql+json")];
    expect(buildRequestPayload(draft({ bodyType: "graphql", graphql, headers }), options).headers).toEqual([
      { key: "content-type", value: "application/graphql+json", enabled: true },
    ]);
  });

  it("fails a GraphQL body whose variables are not an object", () => {
    expect(() => buildRequestPayload(draft({ bodyType: "graphql", graphql: { ...graphql, variables: "[1]" } }), options)).toThrow(
      "Variables must be a JSON object",
    );
  });

  it.each(["json", "x-www-form-urlencoded", "raw", "xml", "html", "binary"] as const)("sends a %s body as its substituted text", (bodyType) => {
    const payload = buildRequestPayload(draft({ bodyType, body: ' {{name}} = "x" ' }), { ...options, variables: { name: "v" } });
    expect(payload.body).toBe(' v = "x" ');
    expect(payload.body_type).toBe(bodyType);
    expect(payload.form_data).toBeUndefined();
  });

  it("renders form fields as parts: one per text field and one per chosen file", () => {
    const fields = [
      { id: "1", key: "note", type: "text" as const, value: "hi", enabled: true },
      { id: "2", key: "files", type: "file" as const, value: "3 files", enabled: true, filePaths: ["/a", "/b", "/c"] },
      { id: "3", key: "none", type: "file" as const, value: "", enabled: true },
      { id: "4", key: "older", type: "file" as const, value: "", enabled: false, filePath: "/old" },
    ];
    expect(toFormDataParts(fields)).toEqual([
      { key: "note", type: "text", value: "hi", enabled: true },
      { key: "files", type: "file", file_path: "/a", enabled: true },
      { key: "files", type: "file", file_path: "/b", enabled: true },
      { key: "files", type: "file", file_path: "/c", enabled: true },
      { key: "older", type: "file", file_path: "/old", enabled: false },
    ]);
    const payload = buildRequestPayload(draft({ bodyType: "form-data", body: "ignored", formDataFields: fields }), options);
    expect(payload.body).toBeUndefined();
    expect(payload.form_data).toHaveLength(5);
  });
});

describe("Set-Cookie entries of a response", () => {
  it("reads text and object entries with their URLs and skips the rest", () => {
    const response = {
      final_url: "https://final.test/",
      set_cookies: ["  a=1  ", "   ", { value: " b=2 ", url: "https://b.test/" }, { header: "c=3", response_url: "https://c.test/" }, { set_cookie: "d=4", url: "" }, { value: "  " }, 7, null],
    };
    expect(extractSetCookies(response, "https://req.test/x")).toEqual([
      { url: "https://req.test/x", value: "a=1" },
      { url: "https://b.test/", value: "b=2" },
      { url: "https://c.test/", value: "c=3" },
      { url: "https://req.test/x", value: "d=4" },
    ]);
  });

  it.each([
    [{ setCookies: ["a=1"], finalUrl: "https://final.test/" }, "", "https://final.test/"],
    [{ set_cookies: ["a=1"] }, undefined, "https://localhost/"],
  ])("falls back to the final URL, then to the loopback name", (response, requestUrl, url) => {
    expect(extractSetCookies(response, requestUrl)).toEqual([{ url, value: "a=1" }]);
  });

  it.each([null, {}, { set_cookies: "a=1" }, { set_cookies: [] }])("gives nothing for %j", (response) => {
    expect(extractSetCookies(response, "https://x.test/")).toEqual([]);
  });
});

describe("JSON text helpers", () => {
  it.each([
    ['{"a":[1,{"b":null}]}', '{\n  "a": [\n    1,\n    {\n      "b": null\n    }\n  ]\n}', '{"a":[1,{"b":null}]}', true],
    ["{ not json", "{ not json", "{ not json", false],
    ["", "", "", false],
  ])("formats %j", (text, pretty, minified, valid) => {
    expect(prettyJson(text)).toBe(pretty);
    expect(minifyJson(pretty)).toBe(minified);
    expect(isJsonText(text)).toBe(valid);
  });

  it("answers one parse for the same text and a fresh one for another, failures included", () => {
    const first = parseJson('{"a":[1]}');
    const again = parseJson('{"a":[1]}');
    expect(first.ok && again.ok && first.value === again.value).toBe(true);
    const other = parseJson('{"a":[2]}');
    expect(other).toEqual({ ok: true, value: { a: [2] } });
    expect(parseJson("[1,")).toEqual({ ok: false });
    expect(parseJson("[1,")).toEqual({ ok: false });
    expect(parseJson("7")).toEqual({ ok: true, value: 7 });
    expect(parseJson("7")).toEqual({ ok: true, value: 7 });
  });
});

describe("inspecting a response body", () => {
  // A long list in front makes the same value a text too long to handle at once.
  const long = (json: string) => `[${"0,".repeat(OFF_THREAD_CHARS / 2)}${json}]`;
  it.each([
    { text: '{"data":{"a":1}}', isJson: true, graphqlShaped: true },
    { text: '{"errors":[]}', isJson: true, graphqlShaped: true },
    { text: '[{"data":1}]', isJson: true, graphqlShaped: false },
    { text: '{"value":"\u00e9 😀","n":12345678901234567890}', isJson: true, graphqlShaped: false },
    { text: '{"a": 1,', isJson: false, graphqlShaped: false },
    { text: "plain text", isJson: false, graphqlShaped: false },
  ])("reads $text as the view's own helpers do, short or long", async ({ text, isJson, graphqlShaped }) => {
    expect(await inspectJsonText(text)).toEqual({ isJson, pretty: isJson ? prettyJson(text) : null, graphqlShaped });
    const longText = long(text);
    const longJson = isJsonText(longText);
    expect(await inspectJsonText(longText)).toEqual({ isJson: longJson, pretty: longJson ? prettyJson(longText) : null, graphqlShaped: false });
  });

  it("writes a long record as JSON.stringify does", async () => {
    const record = { body: "x".repeat(OFF_THREAD_CHARS + 1), text: '"\u2028\n', n: 1.5, none: null };
    expect(await stringifyJsonOffThread(record, record.body)).toBe(JSON.stringify(record));
  });

  // The host's own escapes (\u00e9, \/) are read as JSON, so the texts written from the value are the page's.
  const bodies = [
    { name: "nested", body: JSON.stringify({ a: { b: [{ c: [1, 2, { d: null }] }] }, e: [] }) },
    { name: "unicode", body: '{"é":"\\u00e9 😀 \\u2028","\\ud83d\\ude00":"\\/"}' },
    { name: "big numbers", body: '{"n":12345678901234567890,"f":1e400,"m":-0.0000001}' },
    { name: "invalid JSON", body: '{"a": 1,' },
    { name: "a list", body: "[1,[2,[3]]]" },
  ];
  it.each(bodies)("reads a long answer with a $name body and lays out and writes it as before", async ({ body }) => {
    const longBody = `[${"0,".repeat(OFF_THREAD_CHARS / 2)}${body}]`;
    const answerText = `{"status":200,"headers":{"content-type":"application\/json"},"body":${JSON.stringify(longBody).replace(/é/g, "\\u00e9")},"size_bytes":${longBody.length},"error":null}`;
    const response = (await readResponseJson(new Blob([answerText]))) as { body: string };
    expect(response).toEqual(JSON.parse(answerText));
    let pretty: string | null = null;
    try {
      pretty = JSON.stringify(JSON.parse(longBody), null, 2);
    } catch {
      pretty = null;
    }
    expect(await inspectJsonText(response.body)).toEqual({ isJson: pretty !== null, pretty, graphqlShaped: false });
    expect(await stringifyResponse(response)).toBe(JSON.stringify(response));
  });

  it("writes an answer read before the newest whole, from the page's copy", async () => {
    const first = (await readResponseJson(JSON.stringify({ status: 200, body: "[2]".padEnd(OFF_THREAD_CHARS + 1) }))) as { body: string };
    const second = (await readResponseJson(JSON.stringify({ status: 201, body: "[1]".padEnd(OFF_THREAD_CHARS + 1) }))) as { body: string };
    expect(await stringifyResponse(first)).toBe(JSON.stringify(first));
    expect(await inspectJsonText(first.body)).toEqual({ isJson: true, pretty: "[\n  2\n]", graphqlShaped: false });
    expect(await stringifyResponse(second)).toBe(JSON.stringify(second));
    expect(await inspectJsonText(second.body)).toEqual({ isJson: true, pretty: "[\n  1\n]", graphqlShaped: false });
  });

  // The worker lays out the body of the response it read before the page asks; the answer is the same.
  it.each([
    { name: "a JSON body", body: `[${"1,".repeat(OFF_THREAD_CHARS / 2)}{"data":2}]` },
    { name: "a body that starts as JSON but is not", body: `[${"1,".repeat(OFF_THREAD_CHARS / 2)}` },
    { name: "a body that cannot be JSON", body: "<html>".padEnd(OFF_THREAD_CHARS + 1) },
    { name: "a short body", body: '{"a":1}' },
  ])("inspects $name ahead as when asked, and again when asked twice", async ({ body }) => {
    const read = await runJsonTaskInOrder({ id: 900, kind: "readResponse", json: JSON.stringify({ status: 200, body }) });
    expect(read).toMatchObject({ kind: "readResponse", ok: true });
    inspectKeptBodyAhead();
    const expected = { id: 901, kind: "inspect", inspection: inspectJson(body) };
    expect(await runJsonTaskInOrder({ id: 901, kind: "inspectKeptBody", key: 900 })).toEqual(expected);
    expect(await runJsonTaskInOrder({ id: 901, kind: "inspectKeptBody", key: 900 })).toEqual(expected);
    // A newer response read in between leaves nothing of the older one.
    await runJsonTaskInOrder({ id: 902, kind: "readResponse", json: '{"body":"[]"}' });
    inspectKeptBodyAhead();
    expect(await runJsonTaskInOrder({ id: 903, kind: "inspectKeptBody", key: 900 })).toEqual({ id: 903, kind: "gone" });
  });

  it("refuses an answer that is not JSON", async () => {
    await expect(readResponseJson(new Blob(['{"status":']))).rejects.toBe("The host answered execute_request with a reply of unknown shape");
  });
});
