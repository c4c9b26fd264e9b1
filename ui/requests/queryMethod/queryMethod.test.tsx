import { act } from "react";
import { beforeEach, describe, expect, it } from "vitest";
import { render } from "../../foundation/kit/testing";
import { createRequestDraft, type KeyValueEntry, type RequestDraft } from "../../foundation/model";
import {
  MethodAdvisoriesPanel,
  MethodDocsView,
  QueryMethodPanel,
  QUERY_CAPABILITIES_KEY,
  QUERY_CAPABILITIES_LIMIT,
  QUERY_SAMPLES,
  QuerySupportBadge,
  applyQuerySample,
  getMethodAdvisories,
  readQueryCapabilities,
  recordQuerySupport,
  suggestQueryMethod,
  type QueryCapability,
} from ".";

const response = (status: number, headers: Record<string, string> = {}, error: string | null = null) => ({ status, headers, error });

const draft = (changes: Partial<RequestDraft>): RequestDraft => ({ ...createRequestDraft("Request"), url: "https://api.test/items", ...changes });

const header = (key: string, value: string, enabled = true): KeyValueEntry => ({ id: `h-${key}-${value}`, key, value, enabled });

beforeEach(() => localStorage.clear());

describe("recording QUERY support", () => {
  const cases: Array<{ name: string; method: string; status: number; headers?: Record<string, string>; error?: string; expected: string }> = [
    { name: "an Allow header with QUERY means supported for any method", method: "GET", status: 200, headers: { Allow: "GET, POST, query" }, expected: "supported" },
    { name: "an Allow header without QUERY means not advertised", method: "GET", status: 200, headers: { allow: "GET,POST" }, expected: "not_advertised" },
    { name: "any Accept-Query header means supported whatever the status", method: "POST", status: 500, headers: { "Accept-Query": "application/json" }, expected: "supported" },
    { name: "a QUERY answered 405 is rejected", method: "QUERY", status: 405, expected: "rejected" },
    { name: "a QUERY answered 501 is rejected", method: "query", status: 501, headers: { Allow: "GET" }, expected: "rejected" },
    { name: "a QUERY answered 200 is supported", method: "QUERY", status: 200, expected: "supported" },
    { name: "a QUERY answered 404 without Allow is unknown", method: "QUERY", status: 404, expected: "unknown" },
    { name: "a failed request is unknown", method: "QUERY", status: 0, error: "connection refused", expected: "unknown" },
    { name: "a GET without headers is unknown", method: "GET", status: 200, expected: "unknown" },
  ];
  it.each(cases)("$name", ({ method, status, headers, error, expected }) => {
    const record = recordQuerySupport("https://api.test/x", response(status, headers, error ?? null), method, 1234);
    expect(record?.status).toBe(expected);
    expect(record?.lastStatusCode).toBe(status);
    expect(readQueryCapabilities()["api.test"]).toEqual(record);
  });

  it("splits Allow and Accept-Query into trimmed lists, upper-casing only the methods", () => {
    const record = recordQuerySupport("https://api.test/", response(200, { ALLOW: " get, ,query ", "accept-query": "application/json , Text/Plain" }), "GET", 5);
    expect(record).toEqual({
      host: "api.test",
      status: "supported",
      allowedMethods: ["GET", "QUERY"],
      acceptQueryMediaTypes: ["application/json", "Text/Plain"],
      updatedAt: 5,
      lastStatusCode: 200,
    });
  });

  it("keys hosts in lower case with a non-default port, one entry per host", () => {
    for (const url of ["https://API.test/a", "https://api.test:443/b", "https://api.test:8443/", "http://api.test:80/", "http://api.test:8080/"]) {
      recordQuerySupport(url, response(200), "GET");
    }
    expect(Object.keys(readQueryCapabilities()).sort()).toEqual(["api.test", "api.test:8080", "api.test:8443"]);
  });

  it("stores nothing for a URL that does not parse or names no host", () => {
    expect(recordQuerySupport("not a url", response(200), "QUERY")).toBeNull();
    expect(recordQuerySupport("mailto:someone@api.test", response(200), "QUERY")).toBeNull();
    expect(localStorage.getItem(QUERY_CAPABILITIES_KEY)).toBeNull();
  });

  it.each(["{not json", "[1,2]", "null", '"text"'])("reads unreadable cache text %j as empty and replaces it", (text) => {
    localStorage.setItem(QUERY_CAPABILITIES_KEY, text);
    expect(readQueryCapabilities()).toEqual({});
    recordQuerySupport("https://api.test/", response(200), "QUERY", 1);
    expect(Object.keys(JSON.parse(localStorage.getItem(QUERY_CAPABILITIES_KEY)!))).toEqual(["api.test"]);
  });

  it("keeps only the most recently answered hosts once the cap is reached", () => {
    const stored: Record<string, QueryCapability> = {};
    for (let i = 0; i < QUERY_CAPABILITIES_LIMIT; i += 1) {
      stored[`h${i}.test`] = { host: `h${i}.test`, status: "unknown", allowedMethods: [], acceptQueryMediaTypes: [], updatedAt: 1000 + i, lastStatusCode: 200 };
    }
    localStorage.setItem(QUERY_CAPABILITIES_KEY, JSON.stringify(stored));
    recordQuerySupport("https://new.test/", response(200), "QUERY", 10_000);
    const map = readQueryCapabilities();
    expect(Object.keys(map)).toHaveLength(QUERY_CAPABILITIES_LIMIT);
    expect(map["new.test"]?.status).toBe("supported");
    expect(map["h0.test"]).toBeUndefined();
    expect(map["h1.test"]).toBeDefined();
  });
});

describe("method advisories", () => {
  const cases: Array<{ name: string; draft: Partial<RequestDraft>; ids: string[]; suggestion?: string }> = [
    { name: "GET with a JSON body suggests QUERY", draft: { method: "GET", bodyType: "json", body: "{}" }, ids: ["body-on-no-body-method"], suggestion: "Use QUERY when you need a safe request with a body." },
    { name: "HEAD with a body gets no suggestion", draft: { method: "HEAD", bodyType: "raw", body: "x" }, ids: ["body-on-no-body-method"] },
    { name: "GET with a blank body is fine", draft: { method: "GET", bodyType: "json", body: "  " }, ids: [] },
    { name: "QUERY without body asks for one", draft: { method: "QUERY", bodyType: "none", body: "{}" }, ids: ["query-missing-body"] },
    { name: "QUERY with a JSON body and no Content-Type", draft: { method: "QUERY", bodyType: "json", body: '{"q":1}' }, ids: ["query-missing-content-type"] },
    { name: "a lower-case method gets the QUERY advisories", draft: { method: "query", bodyType: "json", body: "{}", headers: [header("content-type", "application/json")] }, ids: [] },
    { name: "a QUERY body with the word delete looks like a mutation", draft: { method: "QUERY", bodyType: "json", body: '{"op":"DELETE"}', headers: [header("Content-Type", "application/json")] }, ids: ["query-mutation-semantics"] },
    { name: "deleted is not the word delete", draft: { method: "QUERY", bodyType: "json", body: '{"deleted":true}', headers: [header("Content-Type", "application/json")] }, ids: [] },
    { name: "a disabled or blank Content-Type does not count", draft: { method: "QUERY", bodyType: "json", body: "{}", headers: [header("Content-Type", "application/json", false), header("Content-Type", " ")] }, ids: ["query-missing-content-type"] },
    { name: "form-data counts only enabled fields with a key", draft: { method: "GET", bodyType: "form-data", formDataFields: [{ id: "f", key: " ", type: "text", value: "v", enabled: true }] }, ids: [] },
    { name: "an unknown method gets none", draft: { method: "BREW", bodyType: "json", body: "{}" }, ids: [] },
  ];
  it.each(cases)("$name", ({ draft: changes, ids, suggestion }) => {
    const advisories = getMethodAdvisories(draft(changes));
    expect(advisories.map((advisory) => advisory.id)).toEqual(ids);
    if (ids[0] === "body-on-no-body-method") expect(advisories[0].suggestion).toBe(suggestion);
  });

  it.each([
    [{ method: "POST", name: "search users", bodyType: "json", body: '{"q":1}' }, true],
    [{ method: "POST", name: "search users", bodyType: "json", body: '{"update":1}' }, false],
    [{ method: "POST", url: "https://api.test/find", bodyType: "json", body: "{}" }, true],
    [{ method: "POST", bodyType: "json", body: '{"a":1}' }, false],
    [{ method: "post", name: "search", bodyType: "json", body: "{}" }, false],
    [{ method: "POST", name: "search", bodyType: "none", body: "{}" }, false],
  ] as Array<[Partial<RequestDraft>, boolean]>)("suggests converting %j: %s", (changes, offered) => {
    expect(suggestQueryMethod(draft(changes)) !== null).toBe(offered);
  });

  it("sets Content-Type from the advisory and converts to QUERY from the suggestion", () => {
    const applied: Array<Partial<RequestDraft>> = [];
    const { container, rerender } = render(
      <MethodAdvisoriesPanel draft={draft({ method: "QUERY", bodyType: "json", body: "{}" })} onApplySuggestion={(changes) => applied.push(changes)} />,
    );
    act(() => [...container.querySelectorAll("button")].find((button) => button.textContent === "Set Content-Type")!.click());
    expect(applied[0].headers?.map((row) => [row.key, row.value, row.enabled])).toEqual([["Content-Type", "application/json", true]]);
    rerender(<MethodAdvisoriesPanel draft={draft({ method: "POST", name: "list", bodyType: "json", body: "{}" })} onApplySuggestion={(changes) => applied.push(changes)} />);
    act(() => [...container.querySelectorAll("button")].find((button) => button.textContent === "Convert to QUERY")!.click());
    expect(applied[1]).toEqual({ method: "QUERY" });
  });
});

describe("QUERY templates", () => {
  it("changes only the first Content-Type row and enables it", () => {
    const headers = [header("X", "1"), header("content-type", "text/plain", false), header("Content-Type", "text/xml")];
    const changes = applyQuerySample(draft({ headers }), QUERY_SAMPLES[0]);
    expect(changes.headers.map((row) => [row.key, row.value, row.enabled])).toEqual([
      ["X", "1", true],
      ["content-type", "application/json", true],
      ["Content-Type", "text/xml", true],
    ]);
    expect(headers[1].value).toBe("text/plain");
    expect(Object.keys(changes).sort()).toEqual(["body", "bodyType", "headers", "method"]);
  });

  it("writes each body as two-space JSON, the GraphQL one with its seven-line document", () => {
    expect(QUERY_SAMPLES.map((sample) => sample.id)).toEqual(["query-json-search", "query-advanced-filter", "query-analytics", "query-elasticsearch", "query-graphql"]);
    expect(QUERY_SAMPLES[0].body).toBe('{\n  "search": "Korvane",\n  "page": 1,\n  "limit": 20\n}');
    const graphql = JSON.parse(QUERY_SAMPLES[4].body) as { query: string; variables: unknown };
    expect(graphql.query.split("\n")).toEqual(["query SearchUsers($q: String!) {", "  users(search: $q) {", "    id", "    name", "    email", "  }", "}"]);
    expect(graphql.variables).toEqual({ q: "korvane" });
  });
});

describe("QUERY panels", () => {
  it("offers the templates only for the exact method QUERY and applies the one pressed", () => {
    const applied: unknown[] = [];
    const { container, rerender } = render(<QueryMethodPanel draft={draft({ method: "query" })} onApply={(changes) => applied.push(changes)} />);
    expect(container.textContent).toBe("");
    rerender(<QueryMethodPanel draft={draft({ method: "QUERY" })} onApply={(changes) => applied.push(changes)} />);
    const buttons = [...container.querySelectorAll("button")];
    expect(buttons.map((button) => [button.textContent, button.title])).toEqual(QUERY_SAMPLES.map((sample) => [sample.name, sample.description]));
    act(() => buttons[4].click());
    expect(applied).toEqual([expect.objectContaining({ method: "QUERY", bodyType: "graphql", body: QUERY_SAMPLES[4].body })]);
  });

  it("documents a known method and nothing for an unknown one", () => {
    const { container, rerender } = render(<MethodDocsView method="query" />);
    expect(container.textContent).toContain("About QUERY");
    expect(container.textContent).toContain("Safe");
    expect(container.textContent).toContain("Request Body Supported");
    expect(container.textContent).toContain("Spec: RFC 10008 — The HTTP QUERY Method");
    expect(container.querySelector("[title]")!.getAttribute("title")).toBe("This request is expected to retrieve data without changing server state.");
    rerender(<MethodDocsView method="POST" />);
    expect(container.textContent).not.toContain("RFC 10008 — The HTTP QUERY Method");
    rerender(<MethodDocsView method="BREW" />);
    expect(container.textContent).toBe("");
  });
});

describe("QuerySupportBadge", () => {
  const capability = (status: QueryCapability["status"]): QueryCapability => ({ host: "h", status, allowedMethods: [], acceptQueryMediaTypes: [], updatedAt: 0, lastStatusCode: 200 });

  it.each([
    { method: "QUERY", response: response(405), capability: capability("rejected"), text: "·Server rejected QUERY→ POST→ GET" },
    { method: "QUERY", response: response(0, {}, "Method Not Allowed"), capability: capability("unknown"), text: "·QUERY support unknown→ POST→ GET" },
    { method: "QUERY", response: response(200), capability: capability("supported"), text: "·Server supports QUERY" },
    { method: "GET", response: response(200), capability: capability("not_advertised"), text: "·QUERY not advertised" },
    { method: "GET", response: response(200), capability: capability("unknown"), text: "" },
    { method: "GET", response: response(200), capability: null, text: "" },
    { method: "QUERY", response: response(501), capability: null, text: "·Server rejected QUERY→ POST→ GET" },
  ])("for $method with status $response.status shows $text", ({ method, response: answer, capability: known, text }) => {
    const retried: string[] = [];
    const { container } = render(<QuerySupportBadge method={method} response={answer} capability={known} onRetryAs={(to) => retried.push(to)} />);
    expect(container.textContent).toBe(text);
    const post = container.querySelector<HTMLButtonElement>('button[title="Retry as POST"]');
    if (post) {
      act(() => post.click());
      act(() => container.querySelector<HTMLButtonElement>('button[title="Retry as GET (body dropped)"]')!.click());
      expect(retried).toEqual(["POST", "GET"]);
    }
  });
});
