import type { PageMessage, ScriptContext, ScriptExecutionResult, ScriptLogEntry, SendRequestResult, SendRequestSpec } from "../protocol";
import { DEFAULT_WORKER_TIMEOUT_MS, isWorkerReady, readWorkerMessage, timeoutResult } from "../protocol";

export const SCRIPT_EXECUTION_CANCELLED = "Script execution cancelled";
export const SEND_REQUEST_UNAVAILABLE = "sendRequest is not available in this context";
export const SEND_REQUEST_FAILED = "sendRequest failed";
export const SCRIPT_WORKER_FAILED = "Script worker failed";
export const SEND_REQUEST_LIMIT = 100;
export const SEND_REQUEST_PARALLEL = 10;
export const sendRequestLimitMessage = `sendRequest limit reached: at most ${SEND_REQUEST_LIMIT} requests per script`;
/**
 * The worker stops an execution at its limit itself; the page's timer, a
 * little later, is for a worker that could not answer at all. It ends that
 * worker, and the executions it held get the timeout result.
 */
export const PAGE_TIMER_MARGIN_MS = 250;

export interface ExecuteOptions {
  onLog?: (entry: ScriptLogEntry) => void;
  onSendRequest?: (spec: SendRequestSpec) => Promise<SendRequestResult>;
  signal?: AbortSignal;
}

export type WorkerFactory = () => Worker;

const defaultFactory: WorkerFactory = () => new Worker(new URL("../worker/scriptWorker.ts", import.meta.url), { type: "module", name: "script" });

// A run checks the same few scripts for every request; their findings are kept.
const CHECKS_KEPT = 64;
type CheckFinding = ReturnType<typeof import("../check").validateScript>;

const blankResult = (): ScriptExecutionResult => ({ success: true, durationMs: 0, logs: [], tests: [], variableChanges: [], aborted: false });

/** One execution as the page follows it: what its worker's messages go to, and how it ends early. */
interface Running {
  onMessage(data: unknown): void;
  /** The worker went away under it: `stuck` when the page's timer found it unanswering. */
  abandon(outcome: "stuck" | Error): void;
}

/** The started worker, the moment it is ready, and the executions it holds. */
interface StartedWorker {
  worker: Worker;
  ready: Promise<void>;
  running: Map<string, Running>;
}

/**
 * Runs scripts in the script worker, each execution in a realm of its own
 * there. The worker starts with the first script that is not blank and then
 * serves every execution; one that stops answering (or fails) is ended and
 * the next execution starts a fresh one. The check runs here first, so a
 * refused script reaches no worker.
 */
export class ScriptSandbox {
  private current: StartedWorker | null = null;
  private readonly checks = new Map<string, CheckFinding>();

  constructor(private readonly createWorker: WorkerFactory = defaultFactory) {}

  /** Whether a worker is started (for tests and the views' diagnostics). */
  get hasWorker(): boolean {
    return this.current !== null;
  }

  private start(): StartedWorker {
    const worker = this.createWorker();
    const started: StartedWorker = { worker, running: new Map(), ready: Promise.resolve() };
    started.ready = new Promise<void>((resolve, reject) => {
      let isReady = false;
      worker.onmessage = (event: MessageEvent) => {
        if (!isReady) {
          if (isWorkerReady(event.data)) {
            isReady = true;
            resolve();
          }
          return;
        }
        const id = (event.data as { executionId?: unknown } | null)?.executionId;
        if (typeof id === "string") started.running.get(id)?.onMessage(event.data);
      };
      worker.onerror = (event: ErrorEvent) => {
        event.preventDefault();
        const error = new Error(event.message || SCRIPT_WORKER_FAILED);
        if (isReady) {
          this.retire(started, error);
          return;
        }
        // A worker that failed to load ran nothing: its executions may try a fresh one.
        if (this.current === started) this.current = null;
        worker.terminate();
        started.running.clear();
        reject(error);
      };
    });
    started.ready.catch(() => undefined);
    return started;
  }

  /** Ends a worker; the executions it still held end with it. */
  private retire(started: StartedWorker, outcome: "stuck" | Error): void {
    if (this.current === started) this.current = null;
    started.worker.terminate();
    const held = [...started.running.values()];
    started.running.clear();
    for (const running of held) running.abandon(outcome);
  }

  private worker(): StartedWorker {
    this.current ??= this.start();
    return this.current;
  }

  private async check(script: string): Promise<CheckFinding> {
    const kept = this.checks.get(script);
    if (kept) return kept;
    const { validateScript } = await import("../check");
    const finding = validateScript(script);
    if (this.checks.size >= CHECKS_KEPT) this.checks.delete(this.checks.keys().next().value!);
    this.checks.set(script, finding);
    return finding;
  }

  async execute(script: string, context: ScriptContext, options: ExecuteOptions = {}): Promise<ScriptExecutionResult> {
    if (script.trim() === "") return blankResult();
    const started = performance.now();
    const check = await this.check(script);
    if (!check.valid) {
      return { success: false, durationMs: performance.now() - started, logs: [], tests: [], variableChanges: [], aborted: false, error: check.error };
    }
    const id = crypto.randomUUID();
    const limit = typeof context.timeoutMs === "number" && context.timeoutMs > 0 ? context.timeoutMs : DEFAULT_WORKER_TIMEOUT_MS;

    return new Promise<ScriptExecutionResult>((resolve, reject) => {
      let settled = false;
      let sent = 0;
      let inFlight = 0;
      const queued: Array<() => void> = [];
      let host: StartedWorker | null = null;
      const post = (message: PageMessage) => {
        if (!settled && host) host.worker.postMessage(message);
      };
      const settle = (outcome: () => void) => {
        if (settled) return;
        settled = true;
        clearTimeout(timer);
        options.signal?.removeEventListener("abort", onAbort);
        host?.running.delete(id);
        outcome();
      };
      // The worker could not answer in time: it is ended, and a fresh one serves the next execution.
      const timer = setTimeout(() => {
        if (host && host.running.get(id) === running) this.retire(host, "stuck");
        else settle(() => resolve(timeoutResult(limit)));
      }, limit + PAGE_TIMER_MARGIN_MS);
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

      const running: Running = {
        onMessage: (data) => {
          if (settled) return;
          const message = readWorkerMessage(data, id);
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
        },
        abandon: (outcome) => settle(() => (outcome === "stuck" ? resolve(timeoutResult(limit)) : reject(outcome))),
      };

      const begin = (retry: boolean) => {
        const worker = this.worker();
        host = worker;
        worker.running.set(id, running);
        worker.ready.then(
          () => {
            if (!settled) worker.worker.postMessage({ type: "execute", id, script, context } satisfies PageMessage);
          },
          (error: Error) => {
            if (settled) return;
            worker.running.delete(id);
            // Nothing of the script reached a worker that failed to start: it runs on a fresh one, once.
            if (retry) begin(false);
            else settle(() => reject(error));
          },
        );
      };
      begin(true);
    });
  }
}

let sandbox: ScriptSandbox | null = null;

/** The page's one sandbox. */
export function getScriptSandbox(): ScriptSandbox {
  sandbox ??= new ScriptSandbox();
  return sandbox;
}
