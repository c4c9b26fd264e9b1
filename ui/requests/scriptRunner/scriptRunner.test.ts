// @vitest-environment node
import { describe, expect, it } from "vitest";
import { createGraphqlBody, createRequestDraft, type RequestDraft } from "../../foundation/model";
import {
  VARIABLE_SCOPES,
  createScriptRunner,
  applyScriptRequestChanges,
  firstScriptError,
  flattenScopes,
  hasScriptActivity,
  hasScriptError,
  loadTestRequestSnapshot,
  scopesFromVariables,
  toScriptRequest,
  toScriptResponse,
  type PipelineResult,
  type ScriptExecutionResult,
  type ScriptPipelineInput,
  type ScriptRequestView,
} from ".";
import type { ScriptContext } from "../../scripting";

const row = (key: string, value: string, enabled = true) => ({ id: `${key}-${value}`, key, value, enabled });

const draft = (changes: Partial<RequestDraft> = {}): RequestDraft => ({
  ...createRequestDraft("Users"),
  method: "POST",
  url: "https://api.test/users",
  headers: [row("Accept", "text/plain"), row("X-Off", "1", false), row("", "no key")],
  params: [row("page", "1"), row("page", "2")],
  bodyType: "json",
  body: '{"a":1}',
  auth: { type: "bearer", bearer: { token: "t" } },
  ...changes,
});

describe("script views", () => {
  it("gives scripts the enabled, keyed rows as maps with the later row of a key winning", () => {
    const request = draft();
    const view = toScriptRequest(request);
    expect(view).toEqual({
      method: "POST",
      url: "https://api.test/users",
      headers: { Accept: "text/plain" },
      params: { page: "2" },
      body: '{"a":1}',
      bodyType: "json",
      auth: { type: "bearer", bearer: { token: "t" } },
    });
    view.auth!.bearer!.token = "changed";
    expect(request.auth.bearer!.token).toBe("t");
  });

  it("renames the response fields scripts read", () => {
    const response = {
      status: 201, status_text: "Created", headers: { a: "b" }, set_cookies: [], final_url: null, body: "{}",
      size_bytes: 2, duration_ms: 7, timing: { total_ms: 7, dns_ms: null, connect_ms: null, ttfb_ms: null }, error: null, request_method: "POST",
    };
    expect(toScriptResponse(response)).toEqual({ status: 201, statusText: "Created", headers: { a: "b" }, body: "{}", size: 2, time: 7 });
  });

  it.each([
    {
      name: "sets a header named in another letter case and enables a disabled one, appending new names",
      view: { headers: { accept: "application/json", "x-off": "2", "X-New": "n" } },
      check: (next: RequestDraft) => {
        expect(next.headers.map((h) => [h.key, h.value, h.enabled])).toEqual([
          ["Accept", "application/json", true], ["X-Off", "2", true], ["", "no key", true], ["X-New", "n", true],
        ]);
      },
    },
    {
      name: "compares parameter names exactly",
      view: { params: { page: "2", Page: "9" } },
      check: (next: RequestDraft) => expect(next.params.map((p) => `${p.key}=${p.value}`)).toEqual(["page=1", "page=2", "Page=9"]),
    },
    {
      name: "removes the enabled rows a script removed, keeping disabled and nameless ones",
      view: { headers: {}, params: { page: "2" } },
      check: (next: RequestDraft) => {
        expect(next.headers.map((h) => h.key)).toEqual(["X-Off", ""]);
        expect(next.params.map((p) => `${p.key}=${p.value}`)).toEqual(["page=1", "page=2"]);
      },
    },
    {
      name: "takes the query of a URL the script rewrote into the rows that are sent",
      view: { url: "https://api.test/users?page=3&q=a+b", params: { page: "2" } },
      check: (next: RequestDraft) => expect(next.params.map((p) => `${p.key}=${p.value}`)).toEqual(["page=3", "q=a b"]),
    },
    {
      name: "keeps method, URL and auth when the view leaves them empty but takes an empty body",
      view: { method: "", url: "", auth: undefined, body: "" },
      check: (next: RequestDraft) => expect([next.method, next.url, next.auth.type, next.body]).toEqual(["POST", "https://api.test/users", "bearer", ""]),
    },
    {
      name: "derives the GraphQL body again when a script turns the body type to graphql",
      view: { bodyType: "graphql", body: '{"query":"{ me }","operationName":"Me"}' },
      check: (next: RequestDraft) => expect([next.graphql?.query, next.graphql?.operationName]).toEqual(["{ me }", "Me"]),
    },
  ])("$name", ({ view, check }) => {
    const before = draft();
    const snapshot = structuredClone(before);
    check(applyScriptRequestChanges(before, view as ScriptRequestView));
    expect(before).toEqual(snapshot);
  });

  it("keeps the GraphQL part when neither body nor body type changed", () => {
    const graphql = createGraphqlBody("{ kept }");
    const next = applyScriptRequestChanges(draft({ bodyType: "graphql", graphql }), { headers: { A: "1" } });
    expect(next.graphql).toEqual(graphql);
  });

  it("copies a load-test request part deeply and fills the auth defaults", () => {
    const headers = [row("A", "1")];
    const snapshot = loadTestRequestSnapshot({ method: "GET", url: "u", headers, params: [], bodyType: "none", body: "" });
    expect(snapshot).toMatchObject({ authType: "none", auth: { type: "none" } });
    snapshot.headers[0].value = "2";
    expect(headers[0].value).toBe("1");
  });
});

describe("variable scopes", () => {
  it("hands scripts the send's map as environment and global, the five others empty", () => {
    const scopes = scopesFromVariables({ host: "h", ["__proto__"]: "p" });
    expect(Object.keys(scopes)).toEqual([...VARIABLE_SCOPES]);
    expect(scopes.environment).toEqual(scopes.global);
    expect(Object.hasOwn(scopes.global, "__proto__")).toBe(true);
    for (const scope of ["local", "folder", "collection", "workspace", "system"] as const) expect(scopes[scope]).toEqual({});
    scopes.local.host = "local";
    expect(flattenScopes(scopes).host).toBe("local");
  });
});

const base = (changes: Partial<ScriptPipelineInput>): ScriptPipelineInput => ({
  requestId: "r",
  requestName: "R",
  request: toScriptRequest(draft()),
  variables: scopesFromVariables({ a: "1" }),
  cookies: {},
  options: { timeoutMs: 10_000 },
  ...changes,
});

const response = toScriptResponse({
  status: 200, status_text: "OK", headers: {}, set_cookies: [], final_url: null, body: "", size_bytes: 0, duration_ms: 1,
  timing: { total_ms: 1, dns_ms: null, connect_ms: null, ttfb_ms: null }, error: null, request_method: "GET",
});

// An executor that answers each script text from a table, as the worker would, and keeps what each stage was given.
function tableRunner(answers: Record<string, Partial<ScriptExecutionResult>>) {
  const seen: Array<{ script: string; context: ScriptContext }> = [];
  const runner = createScriptRunner(async (script, context) => {
    seen.push({ script, context: structuredClone(context) });
    return { success: true, durationMs: 1, aborted: false, logs: [], tests: [], variableChanges: [], ...answers[script] };
  });
  return { runner, seen };
}

describe("the script stages", () => {
  it("runs no stage and no execution for blank scripts", async () => {
    const { runner, seen } = tableRunner({});
    const result = await runner.runPipeline(base({ preRequestScript: " \n\t", response, postResponseScript: "", testScript: "  " }));
    expect(result.timeline).toEqual([]);
    expect([result.preRequest, result.postResponse, result.tests]).toEqual([undefined, undefined, undefined]);
    expect(seen).toEqual([]);
  });

  it.each([
    { name: "a failed test", answer: { success: false, tests: [{ name: "t", status: "failed" as const, durationMs: 0 }] }, aborted: false },
    { name: "skipRequest", answer: { aborted: true }, aborted: true },
    { name: "the time limit", answer: { success: false, aborted: true, error: { message: "Script execution timed out after 10000ms" } }, aborted: true },
  ])("stops after a pre-request stage ended by $name", async ({ answer, aborted }) => {
    const { runner, seen } = tableRunner({ pre: answer });
    const result = await runner.runPipeline(base({ preRequestScript: "pre", response, postResponseScript: "post", testScript: "test" }));
    expect(result.aborted).toBe(aborted);
    expect(seen.map((entry) => entry.context.scriptType)).toEqual(["pre-request"]);
  });

  it("runs the tests after a throwing post-response script, with its variables, the later write winning", async () => {
    const { runner, seen } = tableRunner({
      pre: { variableChanges: [{ key: "a", value: "pre", scope: "environment" }], nextRequestName: "Next" },
      post: { success: false, error: { message: "boom" }, variableChanges: [{ key: "a", value: "post", scope: "environment" }] },
      test: {},
    });
    const pre = await runner.runPipeline(base({ preRequestScript: "pre" }));
    const post = await runner.runPipeline(base({ variables: pre.variables, response, postResponseScript: "post", testScript: "test" }));
    expect(seen[2].context).toMatchObject({ scriptType: "test", response, variables: { environment: { a: "post" } } });
    expect(post.timeline.map((entry) => [entry.stage, entry.success, entry.error])).toEqual([
      ["post-response", false, "boom"],
      ["tests", true, undefined],
    ]);
    expect(flattenScopes(post.variables).a).toBe("post");
    expect(pre.nextRequestName).toBe("Next");
    expect(post.nextRequestName).toBeUndefined();
  });

  it("lays the pre-request changes over the request and gives each stage fresh dynamic values", async () => {
    const seen: Array<{ script: string; context: ScriptContext }> = [];
    const changed = createScriptRunner(async (script, context) => {
      seen.push({ script, context });
      return { success: true, durationMs: 1, aborted: false, logs: [], tests: [], variableChanges: [], requestChanges: { ...(context.request as ScriptRequestView), url: "http://changed/" } };
    });
    const result = await changed.runPipeline(base({ preRequestScript: "pm.variables.set('id', '{{$uuid}}')" }));
    expect(result.request.url).toBe("http://changed/");
    expect(seen[0].script).toMatch(/^pm\.variables\.set\('id', '[0-9a-f-]{36}'\)$/);
    expect(seen[0].context).toMatchObject({ timeoutMs: 10_000, requestId: "r", requestName: "R", iteration: 1, iterationCount: 1 });
  });
});

const stage = (changes: Partial<ScriptExecutionResult> = {}): ScriptExecutionResult => ({
  success: true, aborted: false, logs: [], tests: [], variableChanges: [], cookieChanges: [], ...changes,
});
const pipeline = (changes: Partial<PipelineResult> = {}): PipelineResult => ({
  variables: scopesFromVariables({}), request: {}, timeline: [], aborted: false, ...changes,
});

describe("pipeline checks", () => {
  it("finds the first failed stage in the order the stages run", () => {
    const failed = pipeline({ preRequest: stage(), postResponse: stage({ error: { message: "post" } }), tests: stage({ error: { message: "t" } }) });
    expect(hasScriptError(failed)).toBe(true);
    expect(firstScriptError(failed)).toEqual({ phase: "Post-response", error: { message: "post" } });
    expect(hasScriptError(pipeline({ preRequest: stage({ success: false }) }))).toBe(false);
    expect(firstScriptError(null)).toBeNull();
  });

  it.each([
    { pipeline: null, logs: 0, tests: 0, active: false },
    { pipeline: null, logs: 1, tests: 0, active: true },
    { pipeline: pipeline(), logs: 0, tests: 0, active: false },
    { pipeline: pipeline({ timeline: [{ stage: "http", durationMs: 1, success: true }] }), logs: 0, tests: 0, active: true },
    { pipeline: pipeline({ tests: stage() }), logs: 0, tests: 0, active: true },
  ])("counts script activity ($logs logs, $tests tests) as $active", ({ pipeline: value, logs, tests, active }) => {
    expect(hasScriptActivity(value, logs, tests)).toBe(active);
  });
});
