import type {
  CookieChange,
  LogLevel,
  ScopeName,
  Scopes,
  ScriptContext,
  ScriptRequest,
  ScriptResponse,
  SendRequestResult,
  SendRequestSpec,
  TestResult,
  VariableChange,
  WorkerLogEntry,
} from "../protocol";
import { SCOPE_ORDER } from "../protocol";
import { createExpectation, createResponseExpectation, findHeader } from "./expectations";
import { consoleText, messageText } from "./format";

/** The worker's state of one execution. */
export interface ExecutionContext {
  request: ScriptRequest;
  response?: ScriptResponse;
  variables: Record<string, unknown>;
  variableScopes: Scopes;
  cookies: Record<string, string>;
  aborted: boolean;
  tests: TestResult[];
  nextRequestName: string | null;
  iterationData: Record<string, unknown>;
  requestName: string;
  iteration: number;
  iterationCount: number;
}

export interface ApiCallbacks {
  onLog(entry: WorkerLogEntry): void;
  onVariableChange(change: VariableChange): void;
  onRequestChange(patch: Partial<ScriptRequest>): void;
  /** A test's result, with its place among the test calls. */
  onTest(result: TestResult, index: number): void;
  onCookieChange(change: CookieChange): void;
  sendRequest(spec: SendRequestSpec): Promise<SendRequestResult>;
}

// Maps made for scripts: no prototype, so "__proto__" and "constructor" are plain names.
const blank = (): Record<string, unknown> => Object.create(null) as Record<string, unknown>;
const copy = <T>(map: Record<string, T>): Record<string, T> => Object.assign(blank(), map) as Record<string, T>;
const has = (map: object, key: string) => Object.prototype.hasOwnProperty.call(map, key);

/** The state of one execution; it takes over the context's records, which the message made for this execution alone. */
export function createExecutionContext(context: ScriptContext): ExecutionContext {
  const scopes = {} as Scopes;
  for (const scope of SCOPE_ORDER) scopes[scope] = copy(context.variables?.[scope] ?? {});
  const variables = blank();
  for (const scope of [...SCOPE_ORDER].reverse()) Object.assign(variables, scopes[scope]);
  return {
    request: context.request,
    ...(context.response ? { response: context.response } : {}),
    variables,
    variableScopes: scopes,
    cookies: copy(context.cookies ?? {}) as Record<string, string>,
    aborted: false,
    tests: [],
    nextRequestName: null,
    iterationData: copy(context.iterationData ?? {}),
    requestName: context.requestName ?? "",
    iteration: context.iteration ?? 1,
    iterationCount: context.iterationCount ?? 1,
  };
}

function parseUrl(text: string | undefined): URL | null {
  try {
    return text ? new URL(text) : null;
  } catch {
    return null;
  }
}

export function createScriptConsole(emit: (level: LogLevel, message: string) => void) {
  const line = (level: LogLevel) => (...values: unknown[]) => emit(level, values.map(consoleText).join(" "));
  return {
    log: line("log"),
    info: line("info"),
    warn: line("warn"),
    error: line("error"),
    debug: line("debug"),
    table: (value: unknown) => emit("table", consoleText(value)),
  };
}

const REFERENCE = /\{\{\s*([^}]+?)\s*\}\}/g;

function isThenable(value: unknown): value is PromiseLike<unknown> {
  return (typeof value === "object" || typeof value === "function") && value !== null && typeof (value as { then?: unknown }).then === "function";
}

function errorParts(thrown: unknown): TestResult["error"] {
  const error: NonNullable<TestResult["error"]> = {};
  if (thrown !== null && typeof thrown === "object") {
    const { message, stack } = thrown as { message?: unknown; stack?: unknown };
    if (typeof message === "string") error.message = message;
    if (typeof stack === "string") error.stack = stack;
  }
  return error;
}

/**
 * The API object over one execution's state. `pendingTests` collects the
 * async test bodies, which the execution awaits before it completes.
 */
export function createScriptApi(
  state: ExecutionContext,
  callbacks: ApiCallbacks,
  scriptType: string,
  requestId: string,
  pendingTests: Promise<void>[] = [],
) {
  const scopes = state.variableScopes;
  const write = (scope: ScopeName, key: string, value: unknown, reported: VariableChange["scope"]) => {
    scopes[scope][key] = value;
    state.variables[key] = value;
    callbacks.onVariableChange({ key, value, scope: reported });
  };
  const changed = (patch: Partial<ScriptRequest>) => callbacks.onRequestChange(patch);
  const request = state.request;

  const requestApi = {
    get method() {
      return request.method;
    },
    get url() {
      return request.url;
    },
    get path() {
      return parseUrl(request.url)?.pathname ?? request.url;
    },
    get query() {
      const url = parseUrl(request.url);
      if (!url) return request.params;
      const map = blank();
      for (const [name, value] of url.searchParams) map[name] = value;
      return map;
    },
    get headers() {
      return copy(request.headers ?? {});
    },
    get body() {
      return request.body;
    },
    get auth() {
      return request.auth;
    },
    get cookies() {
      return copy(state.cookies);
    },
    setMethod(method: string) {
      changed({ method });
    },
    setURL(url: string) {
      changed({ url });
    },
    setHeader(name: string, value: string) {
      changed({ headers: { ...request.headers, [name]: value } });
    },
    removeHeader(name: string) {
      const headers = { ...request.headers };
      delete headers[name];
      changed({ headers });
    },
    setBody(value: unknown) {
      const body = typeof value === "string" ? value : value === undefined ? "" : (JSON.stringify(value) ?? "");
      let bodyType = request.bodyType;
      const headers = { ...request.headers };
      if (typeof value === "object" && value !== null) {
        bodyType = "json";
        if (!has(headers, "Content-Type") && !has(headers, "content-type")) headers["Content-Type"] = "application/json";
      } else if (bodyType === "none" && body !== "") {
        bodyType = "raw";
      }
      changed({ body, bodyType, headers });
    },
    addQuery(name: string, value: string) {
      const url = parseUrl(request.url);
      if (url) {
        url.searchParams.set(name, value);
        changed({ url: url.toString() });
      } else {
        changed({ params: { ...request.params, [name]: value } });
      }
    },
    removeQuery(name: string) {
      const url = parseUrl(request.url);
      if (url) {
        url.searchParams.delete(name);
        changed({ url: url.toString() });
      } else {
        const params = { ...request.params };
        delete params[name];
        changed({ params });
      }
    },
    abort() {
      state.aborted = true;
    },
  };

  const response = state.response;
  const responseApi = response
    ? {
        status: response.status,
        statusText: response.statusText,
        get headers() {
          return copy(response.headers);
        },
        cookies: blank(),
        body: response.body,
        size: response.size,
        responseSize: response.size,
        time: response.time,
        json: () => parseResponseJson(response.body),
        text: () => response.body,
        getHeader: (name: string) => findHeader(response.headers, name)?.[1],
        hasHeader: (name: string) => findHeader(response.headers, name) !== undefined,
        to: createResponseExpectation(response),
      }
    : undefined;

  const variablesApi = {
    get: (name: string) => (has(state.variables, name) ? state.variables[name] : undefined),
    set: (name: string, value: unknown) => write("local", name, value, "local"),
    unset: (name: string) => {
      for (const scope of SCOPE_ORDER) delete scopes[scope][name];
      delete state.variables[name];
    },
    clear: (scope?: string) => {
      if (scope !== undefined && (SCOPE_ORDER as readonly string[]).includes(scope)) scopes[scope as ScopeName] = blank();
    },
    replaceIn: (text: string) =>
      String(text).replace(REFERENCE, (whole, name: string) => {
        const key = name.trim();
        const value = has(state.variables, key) ? state.variables[key] : undefined;
        return value === undefined || value === null ? whole : typeof value === "string" ? value : messageText(value);
      }),
    exists: (name: string) => variablesApi.get(name) !== undefined,
    get all() {
      return copy(state.variables);
    },
  };

  const scopeValue = (scope: ScopeName, name: string) => (has(scopes[scope], name) ? scopes[scope][name] : undefined);
  const environmentApi = {
    get: (name: string) => scopeValue("environment", name) ?? scopeValue("global", name),
    set: (name: string, value: unknown) => write("environment", name, value, "environment"),
    unset: (name: string) => {
      delete scopes.environment[name];
      delete state.variables[name];
    },
    get all() {
      return Object.assign(blank(), scopes.global, scopes.environment);
    },
  };
  const globalsApi = {
    get: (name: string) => scopeValue("global", name),
    set: (name: string, value: unknown) => write("global", name, value, "global"),
    unset: (name: string) => {
      delete scopes.global[name];
    },
    get all() {
      return copy(scopes.global);
    },
  };

  const scriptConsole = createScriptConsole((level, message) => callbacks.onLog({ level, message, scriptType, requestId }));

  let testCount = 0;
  const test = (name: string, body: () => unknown) => {
    const index = testCount++;
    const started = performance.now();
    const record = (thrown: unknown, failed: boolean) => {
      const result: TestResult = { name, status: failed ? "failed" : "passed", durationMs: performance.now() - started };
      if (failed) result.error = errorParts(thrown);
      callbacks.onTest(result, index);
    };
    try {
      const returned = body();
      // An async body counts when it settles, so a failure after its first await is reported.
      if (isThenable(returned)) {
        pendingTests.push(
          Promise.resolve(returned).then(
            () => record(undefined, false),
            (thrown) => record(thrown, true),
          ),
        );
      } else {
        record(undefined, false);
      }
    } catch (thrown) {
      record(thrown, true);
    }
  };

  const api = {
    request: requestApi,
    req: requestApi,
    response: responseApi,
    environment: environmentApi,
    variables: variablesApi,
    collectionVariables: variablesApi,
    globals: globalsApi,
    cookies: {
      get: (name: string) => (has(state.cookies, name) ? state.cookies[name] : undefined),
      set: (name: string, value: string) => {
        state.cookies[name] = value;
        callbacks.onCookieChange({ name, value });
      },
    },
    iterationData: {
      get: (name: string) => (has(state.iterationData, name) ? state.iterationData[name] : undefined),
      get all() {
        return copy(state.iterationData);
      },
    },
    visualizer: { set: (_template?: unknown, _data?: unknown) => undefined },
    console: scriptConsole,
    test,
    expect: createExpectation,
    sendRequest: async (spec: SendRequestSpec) => {
      const result = await callbacks.sendRequest(spec);
      return {
        code: result.status,
        status: result.statusText,
        headers: result.headers,
        body: result.body,
        json: () => JSON.parse(result.body),
        text: () => result.body,
        responseTime: result.time,
      };
    },
    execution: {
      skipRequest: () => {
        state.aborted = true;
      },
      setNextRequest: (name?: string) => {
        const trimmed = typeof name === "string" ? name.trim() : "";
        state.nextRequestName = trimmed === "" ? null : trimmed;
      },
    },
    info: {
      requestId,
      requestName: state.requestName || request.url || "",
      iteration: state.iteration,
      iterationCount: state.iterationCount,
    },
  };
  return api;
}

export type ScriptApi = ReturnType<typeof createScriptApi>;

export function createScriptGlobals(api: ScriptApi) {
  const bru = {
    ...api,
    setVar: (name: string, value: unknown) => api.collectionVariables.set(name, value),
    getVar: (name: string) => api.collectionVariables.get(name),
    getEnvVar: (name: string) => api.environment.get(name),
    setEnvVar: (name: string, value: unknown) => api.environment.set(name, value),
    getBody: () => api.response?.body,
    getStatus: () => api.response?.status,
  };
  return { zv: api, korvane: api, pm: api, bru };
}

/** `res`: the small response reader, over the execution's own response. */
export function createResReader(response: ScriptResponse) {
  return {
    getStatus: () => response.status,
    getBody: () => {
      try {
        return JSON.parse(response.body);
      } catch {
        return response.body;
      }
    },
    getHeaders: () => response.headers,
    getResponseTime: () => response.time,
  };
}

export function parseResponseJson(body: string): unknown {
  try {
    return JSON.parse(body);
  } catch {
    const trimmed = body.replace(/^\s+/, "");
    const preview = trimmed.slice(0, 80).replace(/\s+/g, " ");
    if (trimmed.startsWith("<")) {
      throw new Error(
        "Response is not JSON — body looks like HTML. Use zv.response.text() instead." + (preview ? ` Starts with: "${preview}…"` : ""),
      );
    }
    throw new Error("Response is not valid JSON." + (preview ? ` Body starts with: "${preview}…"` : ""));
  }
}
