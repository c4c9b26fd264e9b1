import type { ScriptExecutionResult, WorkerMessage, WorkerReady } from "./protocol";

const LEVELS = new Set(["log", "info", "warn", "error", "debug", "table"]);

const isObject = (value: unknown): value is Record<string, unknown> => typeof value === "object" && value !== null && !Array.isArray(value);
const isText = (value: unknown): value is string => typeof value === "string";
const isOptional = (value: unknown, check: (value: unknown) => boolean) => value === undefined || check(value);
const isList = (value: unknown, check: (value: unknown) => boolean) => Array.isArray(value) && value.every(check);

const isError = (value: unknown) =>
  isObject(value) &&
  isText(value.message) &&
  isOptional(value.stack, isText) &&
  isOptional(value.line, (v) => typeof v === "number") &&
  isOptional(value.column, (v) => typeof v === "number");

const isLog = (value: unknown) =>
  isObject(value) && isText(value.id) && typeof value.timestamp === "number" && LEVELS.has(value.level as string) && isText(value.message);

const isTest = (value: unknown) =>
  isObject(value) &&
  isText(value.name) &&
  (value.status === "passed" || value.status === "failed") &&
  typeof value.durationMs === "number" &&
  isOptional(value.error, (e) => isObject(e) && isOptional(e.message, isText) && isOptional(e.stack, isText));

const isVariableChange = (value: unknown) =>
  isObject(value) &&
  isText(value.key) &&
  (value.scope === "local" || value.scope === "environment" || value.scope === "global") &&
  isOptional(value.unset, (v) => v === true);

const isCookieChange = (value: unknown) => isObject(value) && isText(value.name) && isText(value.value);

function isResult(value: unknown): value is ScriptExecutionResult {
  return (
    isObject(value) &&
    typeof value.success === "boolean" &&
    typeof value.durationMs === "number" &&
    typeof value.aborted === "boolean" &&
    isList(value.logs, isLog) &&
    isList(value.tests, isTest) &&
    isList(value.variableChanges, isVariableChange) &&
    isOptional(value.cookieChanges, (v) => isList(v, isCookieChange)) &&
    isOptional(value.requestChanges, isObject) &&
    isOptional(value.nextRequestName, (v) => v === null || isText(v)) &&
    isOptional(value.error, isError)
  );
}

/**
 * A message of the worker running `executionId`, when it is one of the
 * protocol's well-formed messages for that execution; null for anything else
 * (another id, a missing or wrongly typed field), which the page drops.
 */
export function readWorkerMessage(data: unknown, executionId: string): WorkerMessage | null {
  if (!isObject(data)) return null;
  if (data.executionId !== executionId) return null;
  switch (data.type) {
    case "log": {
      const entry = data.entry;
      if (!isObject(entry) || !LEVELS.has(entry.level as string) || !isText(entry.message)) return null;
      return data as WorkerMessage;
    }
    case "sendRequest":
      if (!isText(data.requestId) || !isObject(data.spec)) return null;
      return data as WorkerMessage;
    case "complete":
      return isResult(data.result) ? (data as WorkerMessage) : null;
    case "error":
      return isObject(data.error) && isText(data.error.message) ? (data as WorkerMessage) : null;
    default:
      return null;
  }
}

/** Whether a message is a fresh worker's one signal that it can take an execution. */
export function isWorkerReady(data: unknown): data is WorkerReady {
  return isObject(data) && data.type === "ready" && Object.keys(data).length === 1;
}
