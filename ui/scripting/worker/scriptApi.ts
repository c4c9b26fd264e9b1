import type {
  CookieChange,
  LogLevel,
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
import { consoleText } from "./format";
import type { ApiParts, createApiParts, VariableWriter } from "./scriptApiParts";
import { blank, copy } from "./scriptMaps";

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

type ResponseApi = {
  status: number;
  statusText: string;
  readonly headers: Record<string, string>;
  cookies: Record<string, unknown>;
  body: string;
  size: number;
  responseSize: number;
  time: number;
  json(): unknown;
  text(): string;
  getHeader(name: string): string | undefined;
  hasHeader(name: string): boolean;
  to: ReturnType<typeof createResponseExpectation>;
};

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
  pendingTests: Promise<void>[],
  loadParts: () => typeof createApiParts,
): ScriptApi {
  const scopes = state.variableScopes;
  const write: VariableWriter = (scope, key, value, reported) => {
    scopes[scope][key] = value;
    state.variables[key] = value;
    callbacks.onVariableChange({ key, value, scope: reported });
  };
  const response = state.response;
  const responseApi: ResponseApi | undefined = response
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

  const scriptConsole = createScriptConsole((level, message) => callbacks.onLog({ level, message, scriptType, requestId }));

  let testCount = 0;
  const test = (name: string, body: () => unknown) => {
    const index = testCount++;
    const started = performance.now();
    const record = (thrown: unknown, failed: boolean) => {
      // Whole milliseconds: the clock's fractions are noise in every report of a test.
      const result: TestResult = { name, status: failed ? "failed" : "passed", durationMs: Math.round(performance.now() - started) };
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

  let parts: ApiParts | null = null;
  const lazy = () => (parts ??= loadParts()(state, callbacks, write, requestId));
  // The parts most scripts never reach are made on first use; each name
  // still reads, enumerates and can be replaced like a plain property.
  const api = {} as ScriptApi;
  const entries: Array<[keyof ScriptApi, () => unknown]> = [
    ["request", () => lazy().request],
    ["req", () => lazy().request],
    ["response", () => responseApi],
    ["environment", () => lazy().environment],
    ["variables", () => lazy().variables],
    ["collectionVariables", () => lazy().variables],
    ["globals", () => lazy().globals],
    ["cookies", () => lazy().cookies],
    ["iterationData", () => lazy().iterationData],
    ["visualizer", () => lazy().visualizer],
    ["console", () => scriptConsole],
    ["test", () => test],
    ["expect", () => createExpectation],
    ["sendRequest", () => lazy().sendRequest],
    ["execution", () => lazy().execution],
    ["info", () => lazy().info],
  ];
  for (const [name, read] of entries) defineReplaceable(api, name, read);
  return api;
}

/** A property read through `read` until a script assigns it, which makes it a plain data property. */
function defineReplaceable(target: object, name: PropertyKey, read: () => unknown): void {
  Object.defineProperty(target, name, {
    get: read,
    set(value: unknown) {
      Object.defineProperty(target, name, { value, writable: true, enumerable: true, configurable: true });
    },
    enumerable: true,
    configurable: true,
  });
}

export interface ScriptApi extends Pick<ApiParts, "request" | "environment" | "variables" | "globals" | "cookies" | "iterationData" | "visualizer" | "sendRequest" | "execution" | "info"> {
  req: ApiParts["request"];
  collectionVariables: ApiParts["variables"];
  response: ResponseApi | undefined;
  console: ReturnType<typeof createScriptConsole>;
  test: (name: string, body: () => unknown) => void;
  expect: typeof createExpectation;
}


export function createScriptGlobals(api: ScriptApi) {
  // Read through `api`, so that making `bru` reaches none of the parts made on first use.
  const bru = {} as ScriptApi;
  for (const name of Object.keys(api) as Array<keyof ScriptApi>) defineReplaceable(bru, name, () => api[name]);
  Object.assign(bru, {
    setVar: (name: string, value: unknown) => api.collectionVariables.set(name, value),
    getVar: (name: string) => api.collectionVariables.get(name),
    getEnvVar: (name: string) => api.environment.get(name),
    setEnvVar: (name: string, value: unknown) => api.environment.set(name, value),
    getBody: () => api.response?.body,
    getStatus: () => api.response?.status,
  });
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
