import type { CookieChange, ScriptContext, ScriptExecutionResult, ScriptLogEntry, ScriptRequest, TestResult, VariableChange, WorkerLogEntry } from "../protocol";
import { createExecutionContext, createResReader, createScriptApi, createScriptGlobals } from "./scriptApi";
import { isMissingMemberMessage } from "./missingMemberMessage";
import type { MissingMemberNaming } from "./missingMember";
import type { createApiParts } from "./scriptApiParts";
import { append, ownNames, parseText, resultText } from "./intrinsics";

export const LOG_LIMIT = 1_000;
export const LOG_MESSAGE_LIMIT = 64 * 1024;

export interface ExecutionHooks {
  /** Posts one console entry to the page. */
  postLog(entry: WorkerLogEntry): void;
  /** Asks the page to send a request; resolves with its answer. */
  sendRequest: Parameters<typeof createScriptApi>[1]["sendRequest"];
  /** Runs the wrapped script text with these names in scope; gives its completion value. */
  evaluate(source: string, names: Record<string, unknown>): unknown;
  /** A random UUID text, for log entries. */
  newId(): string;
  /** The API's parts that are made on first use; called at most once per execution. */
  loadApiParts(): typeof createApiParts;
  /** What names a missing API member, made on first use (only a failure needs it); called at most once per execution. */
  loadMissingMemberNaming(): MissingMemberNaming;
}

function thrownParts(thrown: unknown) {
  const parts: { message: string; stack?: string; line?: number; column?: number } = { message: "Script execution failed" };
  if (thrown !== null && typeof thrown === "object") {
    const { message, stack, lineNumber, columnNumber } = thrown as Record<string, unknown>;
    if (typeof message === "string" && message !== "") parts.message = message;
    if (typeof stack === "string") parts.stack = stack;
    if (typeof lineNumber === "number") parts.line = lineNumber;
    if (typeof columnNumber === "number") parts.column = columnNumber;
  }
  return parts;
}

/** Runs one script that passed the check and resolves to its result; never rejects for the script's own failure. */
export async function executeScript(script: string, context: ScriptContext, hooks: ExecutionHooks): Promise<ScriptExecutionResult> {
  const started = performance.now();
  const logs: ScriptLogEntry[] = [];
  const variableChanges: VariableChange[] = [];
  const cookieChanges: CookieChange[] = [];
  const testSlots: Array<TestResult | undefined> = [];
  let requestChanges: ScriptRequest | undefined;
  const state = createExecutionContext(context);
  const pendingTests: Promise<void>[] = [];
  const scriptType = context.scriptType;
  const requestId = context.requestId;

  const api = createScriptApi(
    state,
    {
      onLog(entry) {
        if (logs.length >= LOG_LIMIT) return;
        const bounded = entry.message.length > LOG_MESSAGE_LIMIT ? { ...entry, message: entry.message.slice(0, LOG_MESSAGE_LIMIT) } : entry;
        append(logs, { id: hooks.newId(), timestamp: Date.now(), ...bounded });
        hooks.postLog(bounded);
      },
      onVariableChange: (change) => append(variableChanges, change),
      onRequestChange(patch) {
        const request = state.request as unknown as Record<string, unknown>;
        const names = ownNames(patch);
        for (let index = 0; index < names.length; index += 1) request[names[index]!] = (patch as Record<string, unknown>)[names[index]!];
        // The request is plain data (it arrived as JSON), so a JSON copy is a deep copy.
        requestChanges = parseText(resultText(state.request)) as ScriptRequest;
      },
      onTest(result, index) {
        testSlots[index] = result;
      },
      onCookieChange: (change) => append(cookieChanges, change),
      sendRequest: hooks.sendRequest,
    },
    scriptType,
    requestId,
    pendingTests,
    hooks.loadApiParts,
  );
  const globals = createScriptGlobals(api);
  const res = state.response ? createResReader(state.response) : undefined;

  // A call of a member the API lacks fails with the engine's bare TypeError; say which member it was,
  // in the failure and once in the console.
  let missingReported = false;
  let naming: MissingMemberNaming | null = null;
  const nameMissingMember = (failure: { message?: string; stack?: string }, logged: boolean): string | undefined => {
    const message = failure.message;
    if (!isMissingMemberMessage(message)) return message;
    naming ??= hooks.loadMissingMemberNaming();
    const { missingApiMember, notPartOfApiMessage, scriptPosition } = naming;
    const missing = missingApiMember(script, { ...globals, res }, scriptPosition(failure.stack));
    if (!missing) return message;
    if (!missingReported && !logged) api.console.error(notPartOfApiMessage(missing));
    missingReported = true;
    return notPartOfApiMessage(missing);
  };

  // Array methods are not used here: the script may have replaced them.
  const finish = (error?: ScriptExecutionResult["error"]): ScriptExecutionResult => {
    const tests: TestResult[] = [];
    let passed = true;
    for (let index = 0; index < testSlots.length; index += 1) {
      const test = testSlots[index];
      if (test === undefined) continue;
      if (test.error?.message) test.error.message = nameMissingMember(test.error, false);
      append(tests, test);
      if (test.status !== "passed") passed = false;
    }
    state.tests = tests;
    const result: ScriptExecutionResult = {
      success: !error && passed,
      durationMs: performance.now() - started,
      logs,
      tests: state.tests,
      variableChanges,
      cookieChanges,
      aborted: state.aborted,
      nextRequestName: state.nextRequestName,
    };
    if (requestChanges) result.requestChanges = requestChanges;
    if (error) result.error = error;
    return result;
  };

  try {
    const source = `(async () => {\n${script}\n})()`;
    await hooks.evaluate(source, { ...globals, res, console: api.console });
    // Async test bodies still running count too; the execution's limit covers them.
    await settled(pendingTests);
    return finish();
  } catch (thrown) {
    await settled(pendingTests);
    const error = thrownParts(thrown);
    error.message = nameMissingMember(error, true) ?? error.message;
    append(logs, { id: hooks.newId(), timestamp: Date.now(), level: "error", message: error.message, scriptType, requestId });
    return finish(error);
  }
}

/** Waits for every test body in turn; `await` reaches no `then` the script may have replaced, as Promise.all would. */
async function settled(pending: Promise<void>[]): Promise<void> {
  for (let index = 0; index < pending.length; index += 1) await pending[index];
}
