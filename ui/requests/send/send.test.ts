// @vitest-environment node
import { beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { HttpRequestPayload, HttpResponsePayload } from "../../foundation/host";
import { createRequestDraft, type FolderRecord, type RequestDraft } from "../../foundation/model";
import { initDraft, initialRequestTabId, type RootState } from "../../foundation/store";
import { makeTestStore } from "../../foundation/appStore/testStore";
import { normalizeCookie } from "../cookies";
import type { EnvironmentRecord } from "../environments";
import * as payload from "../payload";
import { createScriptRunner, scriptRunner, type PipelineResult, type ScriptExecutionResult } from "../scriptRunner";
import { applyScriptCookieChanges, createNestedRequestSender, runRequestPipeline, sendRequest } from ".";

vi.mock("../payload", async (importOriginal) => {
  const actual = await importOriginal<typeof import("../payload")>();
  return { ...actual, executeRequest: vi.fn(), buildRequestPayload: vi.fn(actual.buildRequestPayload) };
});

beforeAll(async () => {
  await import("../register");
});

const answer = (changes: Partial<HttpResponsePayload> = {}): HttpResponsePayload => ({
  status: 200,
  status_text: "OK",
  headers: { "content-type": "application/json" },
  set_cookies: [],
  final_url: "http://127.0.0.1/",
  body: '{"token":"abc","user":{"id":7}}',
  size_bytes: 31,
  duration_ms: 4,
  timing: { total_ms: 4, dns_ms: null, connect_ms: null, ttfb_ms: null },
  error: null,
  request_method: "GET",
  ...changes,
});

// Scripts run in a worker, which a test has not: every stage here fails the way a throwing script does.
const SCRIPT_THREW = "boom";
const throwingRunner = createScriptRunner(async () => ({
  success: false, durationMs: 0, aborted: false, logs: [], tests: [], variableChanges: [], error: { message: SCRIPT_THREW },
}));

const sent: HttpRequestPayload[] = [];
beforeEach(() => {
  vi.spyOn(scriptRunner, "runPipeline").mockImplementation(throwingRunner.runPipeline);
  sent.length = 0;
  vi.mocked(payload.executeRequest).mockReset();
  vi.mocked(payload.executeRequest).mockImplementation(async (request) => {
    sent.push(request);
    return answer();
  });
});

const row = (key: string, value: string, enabled = true) => ({ id: `${key}:${value}`, key, value, enabled });

const folder = (id: string, parent: string | null, columns: Partial<FolderRecord> = {}): FolderRecord => ({
  id, workspace_id: "default-workspace", parent_id: parent, name: id, sort_order: 0, created_at: 1, updated_at: 1, ...columns,
});

const folders = [
  folder("root", null, {
    headers_json: JSON.stringify([row("X-Team", "root"), row("X-Trace", "on")]),
    variables_json: JSON.stringify([row("host", "folder.test"), row("who", "folder")]),
    auth_type: "bearer",
    auth_json: JSON.stringify({ type: "bearer", bearer: { token: "{{token}}" } }),
    post_response_vars_json: JSON.stringify([{ id: "e1", key: "token", expr: "$.token", enabled: true }]),
  }),
  folder("child", "root", {
    headers_json: JSON.stringify([row("X-Team", "child")]),
    post_response_vars_json: JSON.stringify([{ id: "e2", key: "token", expr: "$.user.id", enabled: true }]),
  }),
];

const request = (changes: Partial<RequestDraft> = {}): RequestDraft => ({
  ...createRequestDraft("Users"),
  url: "http://{{host}}/users",
  collectionId: "child",
  headers: [row("X-Own", "{{who}}"), row("X-Disabled", "x", false)],
  auth: { type: "inherit" },
  ...changes,
});

const settings = { ignoreSsl: false, timeoutMs: 5_000 };
const header = (request: HttpRequestPayload, name: string) => request.headers.find((h) => h.key.toLowerCase() === name.toLowerCase())?.value;

describe("runRequestPipeline", () => {
  it("sends the inherited headers and auth with folder variables under the given ones and iteration data over both", async () => {
    const result = await runRequestPipeline({
      request: request(),
      variables: { who: "environment", token: "secret" },
      cookies: [normalizeCookie({ domain: "folder.test", name: "sid", value: "s1" })],
      folders,
      settings,
      iterationData: { host: "row.test", who: null, n: 5 },
    });
    const out = sent[0];
    expect(out.url).toBe("http://row.test/users");
    expect(out.headers.map((h) => `${h.key}: ${h.value}`)).toEqual(["X-Team: child", "X-Trace: on", "X-Own: environment", "Authorization: Bearer secret"]);
    expect(result.variables.n).toBe("5");
    // The deeper folder's extractor runs last and wins.
    expect(result.variables.token).toBe("7");
    expect(result.request.auth).toEqual({ type: "bearer", bearer: { token: "{{token}}" } });
    expect(result.pipeline.timeline.map((entry) => entry.stage)).toEqual(["http"]);
    expect(result.errorMessage).toBeUndefined();
  });

  it("sets nothing from extractors when the body is not JSON", async () => {
    vi.mocked(payload.executeRequest).mockResolvedValueOnce(answer({ body: "<html>token</html>" }));
    const result = await runRequestPipeline({ request: request(), variables: { token: "kept" }, cookies: [], folders, settings });
    expect(result.variables.token).toBe("kept");
  });

  it.each([
    [{ url: "http://{{missing}}/{{$uuid}}/{{other}}" }, "Unresolved variable(s) in URL: {{missing}}, {{other}}"],
    [{ url: "" }, "URL is required"],
    [{ url: "no scheme here" }, "Enter a valid URL (http:// or https://)"],
  ])("stops before sending %j with its message", async (changes, message) => {
    const result = await runRequestPipeline({ request: request({ collectionId: undefined, ...changes }), variables: {}, cookies: [], settings });
    expect(result).toMatchObject({ response: null, skipped: false, errorMessage: message });
    expect(sent).toHaveLength(0);
  });

  it("sends a reference left outside the URL as written, and a fresh UUID for $uuid", async () => {
    await runRequestPipeline({
      request: request({ collectionId: undefined, url: "http://127.0.0.1/{{$uuid}}", headers: [row("X-Left", "{{nobody}}")] }),
      variables: {},
      cookies: [],
      settings,
    });
    expect(sent[0].url).toMatch(/^http:\/\/127\.0\.0\.1\/[0-9a-f-]{36}$/);
    expect(header(sent[0], "X-Left")).toBe("{{nobody}}");
  });

  it("never sends after a failed pre-request stage", async () => {
    const result = await runRequestPipeline({
      request: request({ scripts: { preRequest: "pm.environment.set('a', 1)", postResponse: "", tests: "" } }),
      variables: {},
      cookies: [],
      folders,
      settings,
    });
    expect(result).toMatchObject({ response: null, skipped: false, errorMessage: SCRIPT_THREW });
    expect(sent).toHaveLength(0);
  });

  it("runs the post-response stages after a failed exchange too", async () => {
    vi.mocked(payload.executeRequest).mockResolvedValueOnce(answer({ status: 0, status_text: "Connection refused", error: "refused", body: "" }));
    const result = await runRequestPipeline({
      request: request({ scripts: { preRequest: "", postResponse: "x", tests: "" } }),
      variables: {},
      cookies: [],
      folders,
      settings,
    });
    expect(result.pipeline.timeline.map((entry) => [entry.stage, entry.success])).toEqual([
      ["http", false],
      ["post-response", false],
    ]);
    expect(result.errorMessage).toBe("refused");
  });

  it("measures the http stage around the host call alone, not the rendering of the payload", async () => {
    // A clock that moves only inside the two steps, so the spans can be compared exactly.
    let clock = 0;
    vi.spyOn(performance, "now").mockImplementation(() => clock);
    const actual = await vi.importActual<typeof import("../payload")>("../payload");
    vi.mocked(payload.buildRequestPayload).mockImplementationOnce((draft, options) => {
      clock += 40;
      return actual.buildRequestPayload(draft, options);
    });
    vi.mocked(payload.executeRequest).mockImplementationOnce(async () => {
      clock += 7;
      return answer();
    });
    try {
      const result = await runRequestPipeline({ request: request(), variables: {}, cookies: [], folders, settings });
      expect(result.pipeline.timeline).toEqual([{ stage: "http", durationMs: 7, success: true }]);
      expect(result.durationMs).toBe(47);
    } finally {
      vi.mocked(performance.now).mockRestore();
    }
  });

  it("fails with Run cancelled when the signal has fired", async () => {
    const controller = new AbortController();
    controller.abort();
    await expect(runRequestPipeline({ request: request(), variables: {}, cookies: [], settings, signal: controller.signal })).rejects.toThrow("Run cancelled");
  });
});

const stage = (changes: Partial<ScriptExecutionResult>): ScriptExecutionResult => ({
  success: true, aborted: false, logs: [], tests: [], variableChanges: [], cookieChanges: [], ...changes,
});

function environment(id: string, collectionId: string | null, variables = [row("keep", "1")]): EnvironmentRecord {
  return { id, workspace_id: "default-workspace", collection_id: collectionId, name: id, variables, sort_order: 0, created_at: 1, updated_at: 1 };
}

function storeWith(draft: RequestDraft, tabId = "tab") {
  const store = makeTestStore();
  store.dispatch(initDraft({ tabId, request: draft }));
  return store;
}

const envState = (state: RootState) => state.environments;

describe("request/send", () => {
  it("stores the answer, a log entry and the title, and leaves the draft as written", async () => {
    const draft = request({ collectionId: undefined, url: "http://127.0.0.1/users", name: "" });
    const tab = initialRequestTabId;
    const store = storeWith(draft, tab);
    const action = await store.dispatch(sendRequest(tab));
    expect(action.meta.requestStatus).toBe("fulfilled");
    const state = store.getState();
    expect(state.response.responses[tab]).toMatchObject({ status: 200, query_support: expect.objectContaining({ host: "127.0.0.1" }) });
    expect(state.response.loading[tab]).toBe(false);
    expect(state.networkLog.entries[0]).toMatchObject({ method: "GET", statusCode: 200, url: "http://127.0.0.1/users", tabId: tab });
    // Without a name the title is the URL as written.
    expect(state.tabs.tabs.find((candidate) => candidate.id === tab)?.title).toBe("http://127.0.0.1/users");
    expect(state.request.drafts[tab]).toEqual(draft);
  });

  it("keeps the newer answer when an earlier send of the same tab answers later", async () => {
    let releaseFirst!: () => void;
    vi.mocked(payload.executeRequest)
      .mockImplementationOnce(() => new Promise((resolve) => (releaseFirst = () => resolve(answer({ body: "first" })))))
      .mockImplementationOnce(async () => answer({ body: "second" }));
    const store = storeWith(request({ collectionId: undefined, url: "http://127.0.0.1/" }));
    const first = store.dispatch(sendRequest("tab"));
    await vi.waitFor(() => expect(payload.executeRequest).toHaveBeenCalledTimes(1));
    await store.dispatch(sendRequest("tab"));
    expect(store.getState().response.responses.tab.body).toBe("second");
    releaseFirst();
    expect((await first).meta.requestStatus).toBe("fulfilled");
    expect(store.getState().response.responses.tab.body).toBe("second");
    expect(store.getState().response.loading.tab).toBe(false);
    // Both exchanges happened, so both are logged.
    expect(store.getState().networkLog.entries).toHaveLength(2);
  });

  it("turns a bridge rejection into the failure record and rejects with its message", async () => {
    vi.mocked(payload.executeRequest).mockRejectedValueOnce("Command execute_request is not available outside the desktop host");
    const store = storeWith(request({ collectionId: undefined, url: "http://127.0.0.1/" }));
    const action = await store.dispatch(sendRequest("tab"));
    expect(action).toMatchObject({ meta: { requestStatus: "rejected" }, payload: "Command execute_request is not available outside the desktop host" });
    expect(store.getState().response.responses.tab).toEqual({
      status: 0,
      status_text: "Error",
      headers: {},
      body: "Command execute_request is not available outside the desktop host",
      size_bytes: 0,
      duration_ms: 0,
      timing: { total_ms: 0, dns_ms: null, connect_ms: null, ttfb_ms: null },
      error: "Command execute_request is not available outside the desktop host",
    });
    expect(store.getState().response.loading.tab).toBe(false);
    expect(store.getState().scriptExecution.byTab.tab.running).toBe(false);
  });

  it("stores a failed pre-request stage as an error and shows the console", async () => {
    const store = storeWith(request({ collectionId: undefined, url: "http://127.0.0.1/", scripts: { preRequest: "x", postResponse: "", tests: "" } }));
    const action = await store.dispatch(sendRequest("tab"));
    expect(action).toMatchObject({ meta: { requestStatus: "rejected" }, payload: SCRIPT_THREW });
    const state = store.getState();
    expect(state.response.responses.tab).toMatchObject({ status_text: "Error", error: SCRIPT_THREW });
    expect(state.scriptExecution.byTab.tab.pipeline?.preRequest?.error).toBe(SCRIPT_THREW);
    expect(state.ui.scriptConsoleVisible).toBe(true);
    expect(state.networkLog.entries[0]).toMatchObject({ statusCode: null, error: SCRIPT_THREW });
    expect(payload.executeRequest).not.toHaveBeenCalled();
  });

  it.each([
    ["answered", () => {}, { preRequest: "", postResponse: "", tests: "" }],
    ["failed in the bridge", () => vi.mocked(payload.executeRequest).mockRejectedValueOnce("refused"), { preRequest: "", postResponse: "", tests: "" }],
    ["stopped by its pre-request stage", () => {}, { preRequest: "x", postResponse: "", tests: "" }],
  ])("lowers the loading and running flags of a send that %s", async (_, arrange, scripts) => {
    arrange();
    const store = storeWith(request({ collectionId: undefined, url: "http://127.0.0.1/", scripts }));
    const sending = store.dispatch(sendRequest("tab"));
    expect(store.getState().response.loading.tab).toBe(true);
    expect(store.getState().scriptExecution.byTab.tab.running).toBe(true);
    await sending;
    expect(store.getState().response.loading.tab).toBe(false);
    expect(store.getState().scriptExecution.byTab.tab.running).toBe(false);
  });

  it("stores no QUERY verdict for a URL written with a reference, and retitles the tab when the request is renamed", async () => {
    const tab = initialRequestTabId;
    const apiFolder = folder("api", null, { variables_json: JSON.stringify([row("base", "http://127.0.0.1")]) });
    const draft = request({ collectionId: "api", url: "{{base}}/users", headers: [], name: "First" });
    const state = storeWith(draft, tab).getState();
    const store = makeTestStore({ ...state, collections: { ...state.collections, folders: [apiFolder] } });
    await store.dispatch(sendRequest(tab));
    expect(sent[0].url).toBe("http://127.0.0.1/users");
    expect(store.getState().response.responses[tab]).toMatchObject({ status: 200, query_support: null });
    const title = () => store.getState().tabs.tabs.find((candidate) => candidate.id === tab)?.title;
    expect(title()).toBe("First");

    store.dispatch(initDraft({ tabId: tab, request: { ...draft, name: "Second" } }));
    await store.dispatch(sendRequest(tab));
    expect(title()).toBe("Second");
  });

  it("rejects a tab without a draft", async () => {
    const store = makeTestStore();
    const action = await store.dispatch(sendRequest("nowhere"));
    expect(action).toMatchObject({ meta: { requestStatus: "rejected" }, payload: "No request draft found" });
    expect(store.getState().response.responses.nowhere).toMatchObject({ status_text: "Error", body: "No request draft found" });
    expect(store.getState().response.loading.nowhere).toBe(false);
    expect(store.getState().scriptExecution.byTab.nowhere).toEqual({ running: false, logs: [], testResults: [] });
  });

  it("stores a skipped send as Aborted and keeps the scripts' environment changes as live rows when saving fails", async () => {
    // A runner that does what a script calling skipRequest after setting variables would report.
    vi.spyOn(scriptRunner, "runPipeline").mockImplementationOnce(async (input) => {
      const result: PipelineResult = {
        variables: input.variables,
        request: input.request,
        timeline: [{ stage: "pre-request", durationMs: 1, success: true }],
        aborted: true,
        preRequest: stage({
          aborted: true,
          variableChanges: [
            { key: "keep", value: 2, scope: "environment" },
            { key: "fresh", value: true, scope: "collection" },
            { key: "gone", value: "x", scope: "local" },
          ],
        }),
      };
      return result;
    });
    const store = storeWith(request({ collectionId: "child", url: "http://127.0.0.1/" }));
    const state = store.getState();
    const preloaded = makeTestStore({
      ...state,
      collections: { ...state.collections, folders },
      environments: {
        ...state.environments,
        globalEnvironments: [environment("g", null)],
        collectionEnvironments: { root: [environment("c", "root")] },
        activeGlobalEnvironmentId: "g",
        activeCollectionEnvironmentIds: { root: "c" },
      },
    });
    const action = await preloaded.dispatch(sendRequest("tab"));
    expect(action).toMatchObject({ meta: { requestStatus: "rejected" }, payload: "Request aborted by pre-request script" });
    const after = preloaded.getState();
    expect(after.response.responses.tab).toMatchObject({ status_text: "Aborted" });
    // No host here, so environments/update fails and the rows stay as unsaved edits.
    expect(envState(after).liveVariablesByEnvId.c.map((r) => [r.key, r.value, r.enabled])).toEqual([
      ["keep", "2", true],
      ["fresh", "true", true],
    ]);
    expect(envState(after).liveVariablesByEnvId.g).toBeUndefined();
    expect(payload.executeRequest).not.toHaveBeenCalled();
  });
});

describe("script helpers of a send", () => {
  it("applies cookie changes for the URL's host with path / and keeps the replaced cookie's id", () => {
    const jar = [normalizeCookie({ domain: "api.test", name: "a", value: "old" }, "kept-id"), normalizeCookie({ domain: "api.test", name: "b", value: "x", path: "/sub" })];
    const next = applyScriptCookieChanges(jar, "https://API.test/v1", [{ name: "a", value: "new" }, { name: "b", value: "y" }]);
    expect(next.map((cookie) => [cookie.id === "kept-id", cookie.domain, cookie.name, cookie.value, cookie.path])).toEqual([
      [false, "api.test", "b", "x", "/sub"],
      [true, "api.test", "a", "new", "/"],
      [false, "api.test", "b", "y", "/"],
    ]);
    expect(applyScriptCookieChanges(jar, "{{base}}/v1", [{ name: "a", value: "new" }])).toEqual(jar);
  });

  it("sends a script's own request as a plain draft and hides a failed exchange's error", async () => {
    const send = createNestedRequestSender(settings, { id: "42" }, [normalizeCookie({ domain: "127.0.0.1", name: "sid", value: "s" })]);
    const ok = await send({ url: "http://127.0.0.1/items/{{id}}", headers: { "X-A": "1" }, body: "text" });
    expect(sent[0]).toMatchObject({ method: "GET", url: "http://127.0.0.1/items/42", body: "text", body_type: "raw" });
    expect(sent[0].headers.map((h) => `${h.key}: ${h.value}`)).toEqual(["X-A: 1", "Cookie: sid=s"]);
    expect(ok).toEqual({ status: 200, statusText: "OK", headers: answer().headers, body: answer().body, time: 4 });

    vi.mocked(payload.executeRequest).mockResolvedValueOnce(answer({ status: 0, status_text: "Request Failed", body: "", error: "refused", headers: {} }));
    expect(await send({ url: "http://127.0.0.1:1/", method: "POST" })).toEqual({ status: 0, statusText: "Request Failed", headers: {}, body: "", time: 4 });
  });
});
