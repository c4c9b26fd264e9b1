// The script worker: one execution per worker. The page starts a fresh worker
// for every script and ends it afterwards, so nothing a script does outlives
// its own execution. The script itself runs in a compartment of a locked-down
// realm that holds only the script API and the globals scripts may use.
import "ses";
import type { PageMessage, ScriptExecutionResult, SendRequestResult, WorkerMessage, WorkerReady } from "../protocol";
import { DEFAULT_WORKER_TIMEOUT_MS, timeoutResult } from "../protocol";
import { executeScript } from "./executeScript";

declare const lockdown: (options?: Record<string, string>) => void;
declare class Compartment {
  constructor(options?: { globals?: Record<string, unknown>; __options__: true });
  readonly globalThis: Record<string, unknown>;
  evaluate(source: string): unknown;
}

const scope = self as unknown as {
  postMessage(message: WorkerMessage | WorkerReady): void;
  addEventListener(type: "message", listener: (event: MessageEvent<PageMessage>) => void): void;
};
const post = (message: WorkerMessage | WorkerReady) => scope.postMessage(message);

// Captured before lockdown: the worker's own facilities, handed to scripts by name.
const own = globalThis as unknown as Record<string, (...args: unknown[]) => unknown>;
const nativeFetch = own.fetch.bind(globalThis);
const nativeSetTimeout = own.setTimeout.bind(globalThis);
const nativeClearTimeout = own.clearTimeout.bind(globalThis);

lockdown({ errorTaming: "unsafe", consoleTaming: "unsafe", stackFiltering: "verbose", overrideTaming: "moderate" });

const SHARED_NAMES = [
  "JSON", "URL", "URLSearchParams", "TextEncoder", "TextDecoder", "crypto", "AbortController",
  "Promise", "Array", "Object", "String", "Number", "Boolean", "Date", "Math", "RegExp", "Map", "Set", "Error",
] as const;

function endowments(): Record<string, unknown> {
  const globals: Record<string, unknown> = {};
  for (const name of SHARED_NAMES) globals[name] = own[name];
  // Only functions: a text given to a timer would be evaluated outside the compartment.
  globals.setTimeout = (handler: unknown, delay?: number, ...args: unknown[]) => {
    if (typeof handler !== "function") throw new TypeError("setTimeout needs a function");
    return nativeSetTimeout(handler, delay, ...args);
  };
  globals.clearTimeout = (handle: unknown) => nativeClearTimeout(handle);
  globals.fetch = (input: unknown, init?: unknown) => nativeFetch(input, init);
  return globals;
}

const newCompartment = () => new Compartment({ globals: endowments(), __options__: true });

// Before the worker says it is ready it runs one execution of its own (no
// user data) through the same code, so the engine has compiled the API, the
// expectations and the evaluator by the time a script arrives, instead of on
// that script's time. It runs in a compartment that is then dropped, with
// API objects of its own; the realm's shared objects are frozen by lockdown.
const WARM_UP_SCRIPT = [
  'pm.test("status", () => pm.response.to.have.status(200));',
  'pm.test("body", () => { pm.expect(pm.response.json().ok).to.be.true; pm.expect(pm.response.status).to.equal(200); });',
  'pm.variables.set("warm", pm.variables.get("warm") ?? 1);',
  'console.log(pm.response.text().length);',
].join("\n");
const noScopes = () => ({ local: {}, folder: {}, collection: {}, environment: {}, workspace: {}, global: {}, system: {} });

async function warmUp(): Promise<void> {
  const context = {
    requestId: "warm-up",
    requestName: "warm-up",
    scriptType: "post-response" as const,
    request: { method: "GET", url: "http://127.0.0.1/", headers: {}, params: {}, body: "", bodyType: "none", auth: { type: "none" } },
    response: { status: 200, statusText: "OK", headers: { "content-type": "application/json" }, body: '{"ok":true}', size: 11, time: 1 },
    variables: noScopes(),
    cookies: {},
    iterationData: {},
    iteration: 1,
    iterationCount: 1,
  };
  await executeScript(WARM_UP_SCRIPT, context, {
    postLog: () => undefined,
    sendRequest: () => Promise.reject(new Error("unavailable")),
    evaluate(source, names) {
      const throwaway = newCompartment();
      Object.assign(throwaway.globalThis, names);
      return throwaway.evaluate(source);
    },
  });
}

try {
  await warmUp();
} catch {
  // Only a speed-up: an execution runs the same without it.
}

// The compartment is made, and its evaluator warmed, before the worker says it
// is ready: an execution then only adds its API and runs.
const compartment = newCompartment();
compartment.evaluate("undefined");

const pendingSendRequests = new Map<string, { resolve(result: SendRequestResult): void; reject(error: Error): void }>();
let executionId: string | null = null;
let timer: ReturnType<typeof setTimeout> | null = null;
let completed = false;

function complete(result: ScriptExecutionResult) {
  if (completed || executionId === null) return;
  completed = true;
  if (timer !== null) nativeClearTimeout(timer);
  try {
    post({ type: "complete", executionId, result });
  } catch (error) {
    const { message, stack } = error as Error;
    post({ type: "error", executionId, error: { message: String(message), stack: String(stack ?? "") } });
  }
}

async function run(id: string, script: string, context: Extract<PageMessage, { type: "execute" }>["context"]) {
  executionId = id;
  const limit = typeof context.timeoutMs === "number" && context.timeoutMs > 0 ? context.timeoutMs : DEFAULT_WORKER_TIMEOUT_MS;
  timer = nativeSetTimeout(() => complete(timeoutResult(limit)), limit) as ReturnType<typeof setTimeout>;
  try {
    const result = await executeScript(script, context, {
      postLog: (entry) => post({ type: "log", executionId: id, entry }),
      sendRequest: (spec) =>
        new Promise<SendRequestResult>((resolve, reject) => {
          const requestId = crypto.randomUUID();
          pendingSendRequests.set(requestId, { resolve, reject });
          try {
            post({ type: "sendRequest", executionId: id, requestId, spec });
          } catch (error) {
            pendingSendRequests.delete(requestId);
            reject(error as Error);
          }
        }),
      evaluate(source, names) {
        Object.assign(compartment.globalThis, names);
        return compartment.evaluate(source);
      },
    });
    complete(result);
  } catch (error) {
    if (completed) return;
    completed = true;
    if (timer !== null) nativeClearTimeout(timer);
    const { message, stack } = (error ?? {}) as Error;
    post({ type: "error", executionId: id, error: { message: String(message ?? "Script worker failed"), stack: String(stack ?? "") } });
  }
}

scope.addEventListener("message", (event) => {
  const message = event.data;
  if (typeof message !== "object" || message === null) return;
  switch (message.type) {
    case "execute":
      // One execution per worker: a second execute is not this worker's.
      if (executionId === null) void run(message.id, message.script, message.context);
      break;
    case "cancel":
      if (message.id === executionId && timer !== null) nativeClearTimeout(timer);
      break;
    case "sendRequestResult": {
      const pending = pendingSendRequests.get(message.id);
      if (!pending || message.executionId !== executionId) break;
      pendingSendRequests.delete(message.id);
      if (typeof message.error === "string") pending.reject(new Error(message.error));
      else if (message.result) pending.resolve(message.result);
      else pending.reject(new Error("No response from sendRequest"));
      break;
    }
  }
});

post({ type: "ready" });
