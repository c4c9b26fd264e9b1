import type { PageMessage, ScriptContext, ScriptExecutionResult, ScriptLogEntry, SendRequestResult, SendRequestSpec } from "../protocol";
import { DEFAULT_WORKER_TIMEOUT_MS, readWorkerMessage, timeoutResult } from "../protocol";

export const SCRIPT_EXECUTION_CANCELLED = "Script execution cancelled";
export const SEND_REQUEST_UNAVAILABLE = "sendRequest is not available in this context";
export const SEND_REQUEST_FAILED = "sendRequest failed";
export const SEND_REQUEST_LIMIT = 100;
export const SEND_REQUEST_PARALLEL = 10;
export const sendRequestLimitMessage = `sendRequest limit reached: at most ${SEND_REQUEST_LIMIT} requests per script`;
// The page's timer ends a worker whose own timer could not fire (a script that never yields).
const PAGE_TIMER_MARGIN_MS = 250;
// Workers started ahead, each ready for one execution.
const SPARE_WORKERS = 1;

export interface ExecuteOptions {
  onLog?: (entry: ScriptLogEntry) => void;
  onSendRequest?: (spec: SendRequestSpec) => Promise<SendRequestResult>;
  signal?: AbortSignal;
}

export type WorkerFactory = () => Worker;

const defaultFactory: WorkerFactory = () => new Worker(new URL("../worker/scriptWorker.ts", import.meta.url), { type: "module", name: "script" });

const blankResult = (): ScriptExecutionResult => ({ success: true, durationMs: 0, logs: [], tests: [], variableChanges: [], aborted: false });

/**
 * Runs each script in a worker of its own, ended when the execution ends; a
 * spare worker is started ahead so that the next execution need not wait for
 * one to load. The check runs here first, so a refused script reaches no worker.
 */
export class ScriptSandbox {
  private readonly spares: Worker[] = [];

  constructor(
    private readonly createWorker: WorkerFactory = defaultFactory,
    private readonly spareCount = SPARE_WORKERS,
  ) {}

  private takeWorker(): Worker {
    const worker = this.spares.shift() ?? this.createWorker();
    while (this.spares.length < this.spareCount) this.spares.push(this.createWorker());
    return worker;
  }

  async execute(script: string, context: ScriptContext, options: ExecuteOptions = {}): Promise<ScriptExecutionResult> {
    if (script.trim() === "") return blankResult();
    const started = performance.now();
    const { validateScript } = await import("../check");
    const check = validateScript(script);
    if (!check.valid) {
      return { success: false, durationMs: performance.now() - started, logs: [], tests: [], variableChanges: [], aborted: false, error: check.error };
    }
    const worker = this.takeWorker();
    const id = crypto.randomUUID();
    const limit = typeof context.timeoutMs === "number" && context.timeoutMs > 0 ? context.timeoutMs : DEFAULT_WORKER_TIMEOUT_MS;

    return new Promise<ScriptExecutionResult>((resolve, reject) => {
      let settled = false;
      let sent = 0;
      let inFlight = 0;
      const queued: Array<() => void> = [];
      const post = (message: PageMessage) => {
        if (!settled) worker.postMessage(message);
      };
      const end = () => {
        settled = true;
        clearTimeout(timer);
        options.signal?.removeEventListener("abort", onAbort);
        worker.terminate();
      };
      const settle = (outcome: () => void) => {
        if (settled) return;
        end();
        outcome();
      };
      const timer = setTimeout(() => settle(() => resolve(timeoutResult(limit))), limit + PAGE_TIMER_MARGIN_MS);
      const onAbort = () => {
        post({ type: "cancel", id });
        settle(() => reject(new Error(SCRIPT_EXECUTION_CANCELLED)));
      };
      options.signal?.addEventListener("abort", onAbort, { once: true });

      const answer = (requestId: string, outcome: { result: SendRequestResult } | { error: string }) =>
        post({ type: "sendRequestResult", id: requestId, executionId: id, ...outcome });
      const sendOne = async (requestId: string, spec: SendRequestSpec) => {
        inFlight += 1;
        try {
          answer(requestId, { result: await options.onSendRequest!(spec) });
        } catch (error) {
          answer(requestId, { error: error instanceof Error ? error.message : SEND_REQUEST_FAILED });
        } finally {
          inFlight -= 1;
          queued.shift()?.();
        }
      };

      worker.onmessage = (event: MessageEvent) => {
        if (settled) return;
        const message = readWorkerMessage(event.data, id);
        if (!message) return;
        switch (message.type) {
          case "log":
            options.onLog?.({ ...message.entry, id: crypto.randomUUID(), timestamp: Date.now() });
            break;
          case "sendRequest": {
            if (!options.onSendRequest) {
              answer(message.requestId, { error: SEND_REQUEST_UNAVAILABLE });
            } else if (sent >= SEND_REQUEST_LIMIT) {
              answer(message.requestId, { error: sendRequestLimitMessage });
            } else {
              sent += 1;
              const go = () => void sendOne(message.requestId, message.spec);
              if (inFlight < SEND_REQUEST_PARALLEL) go();
              else queued.push(go);
            }
            break;
          }
          case "complete":
            settle(() => resolve(message.result));
            break;
          case "error":
            settle(() => reject(new Error(message.error.message)));
            break;
        }
      };
      worker.onerror = (event: ErrorEvent) => {
        event.preventDefault();
        settle(() => reject(new Error(event.message || "Script worker failed")));
      };
      worker.postMessage({ type: "execute", id, script, context } satisfies PageMessage);
    });
  }
}

let sandbox: ScriptSandbox | null = null;

/** The page's one sandbox. */
export function getScriptSandbox(): ScriptSandbox {
  sandbox ??= new ScriptSandbox();
  return sandbox;
}
