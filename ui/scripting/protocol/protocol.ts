// The messages between the page and one script worker, and the records of
// one execution. Everything here crosses a structured copy: plain data only.

export interface ScriptRequest {
  method?: string;
  url?: string;
  headers?: Record<string, string>;
  params?: Record<string, string>;
  body?: string;
  bodyType?: string;
  auth?: { type: string; [key: string]: unknown };
}

export interface ScriptResponse {
  status: number;
  statusText: string;
  headers: Record<string, string>;
  body: string;
  size: number;
  time: number;
}

export type ScopeName = "local" | "folder" | "collection" | "environment" | "workspace" | "global" | "system";
export type Scopes = Record<ScopeName, Record<string, unknown>>;

export const SCOPE_ORDER: readonly ScopeName[] = ["local", "folder", "collection", "environment", "workspace", "global", "system"];

export type ScriptType = "pre-request" | "post-response" | "test";

export interface ScriptContext {
  requestId: string;
  requestName?: string;
  scriptType: ScriptType;
  timeoutMs?: number;
  request: ScriptRequest;
  response?: ScriptResponse;
  variables: Scopes;
  cookies?: Record<string, string>;
  iterationData?: Record<string, unknown>;
  iteration?: number;
  iterationCount?: number;
}

export interface ScriptError {
  message: string;
  stack?: string;
  line?: number;
  column?: number;
}

export type LogLevel = "log" | "info" | "warn" | "error" | "debug" | "table";

export interface ScriptLogEntry {
  id: string;
  timestamp: number;
  level: LogLevel;
  message: string;
  scriptType: string;
  requestId: string;
}

export interface TestResult {
  name: string;
  status: "passed" | "failed";
  durationMs: number;
  error?: { message?: string; stack?: string };
}

export interface VariableChange {
  key: string;
  value: unknown;
  scope: "local" | "environment" | "global";
  /** The name was removed: from that scope, or from every scope when the scope is "local". */
  unset?: true;
}

export interface CookieChange {
  name: string;
  value: string;
}

export interface ScriptExecutionResult {
  success: boolean;
  durationMs: number;
  logs: ScriptLogEntry[];
  tests: TestResult[];
  variableChanges: VariableChange[];
  cookieChanges?: CookieChange[];
  requestChanges?: ScriptRequest;
  aborted: boolean;
  nextRequestName?: string | null;
  error?: ScriptError;
}

export interface SendRequestSpec {
  url: string;
  method?: string;
  headers?: Record<string, string>;
  body?: string;
}

export interface SendRequestResult {
  status: number;
  statusText: string;
  headers: Record<string, string>;
  body: string;
  time: number;
}

// Page → worker.
export type PageMessage =
  | { type: "execute"; id: string; script: string; context: ScriptContext }
  | { type: "cancel"; id: string }
  | { type: "sendRequestResult"; id: string; executionId: string; result?: SendRequestResult; error?: string };

// Worker → page.
export type WorkerLogEntry = Omit<ScriptLogEntry, "id" | "timestamp">;
export type WorkerMessage =
  | { type: "log"; executionId: string; entry: WorkerLogEntry }
  | { type: "sendRequest"; executionId: string; requestId: string; spec: SendRequestSpec }
  | { type: "complete"; executionId: string; result: ScriptExecutionResult }
  | { type: "error"; executionId: string; error: { message: string; stack?: string } };

// Worker → page, once, before any execution: the worker has loaded and locked its realm down.
export type WorkerReady = { type: "ready" };

export const DEFAULT_WORKER_TIMEOUT_MS = 5_000;

export function timeoutMessage(limitMs: number): string {
  return `Script execution timed out after ${limitMs}ms`;
}

/** The result of an execution that ran past its limit. */
export function timeoutResult(limitMs: number): ScriptExecutionResult {
  return {
    success: false,
    durationMs: limitMs,
    logs: [],
    tests: [],
    variableChanges: [],
    aborted: true,
    error: { message: timeoutMessage(limitMs) },
  };
}
