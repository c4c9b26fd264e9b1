import type { PageMessage, ScriptContext, ScriptExecutionResult, ScriptLogEntry, SendRequestResult, SendRequestSpec } from "../protocol";
import { DEFAULT_WORKER_TIMEOUT_MS, isWorkerReady, readWorkerMessage, timeoutResult } from "../protocol";

export const SCRIPT_EXECUTION_CANCELLED = "Script execution cancelled";
export const SEND_REQUEST_UNAVAILABLE = "sendRequest is not available in this context";
export const SEND_REQUEST_FAILED = "sendRequest failed";
export const SCRIPT_WORKER_FAILED = "Script worker failed";
export const SEND_REQUEST_LIMIT = 100;
export const SEND_REQUEST_PARALLEL = 10;
export const sendRequestLimitMessage = `sendRequest limit reached: at most ${SEND_REQUEST_LIMIT} requests per script`;
// The page's timer ends a worker whose own timer could not fire (a script that never yields).
const PAGE_TIMER_MARGIN_MS = 250;
// Workers started ahead, each ready for one execution.
const SPARE_WORKERS = 1;
/**
 * How long after an execution that found its spare ready the next spare
 * starts. Starting a worker takes the page's own thread a few milliseconds
 * (besides the worker's thread), which would land on the page's work for
 * the result that came in; the next send is likely further off than this.
 */
export const REFILL_DELAY_MS = 100;
// After this long without an execution, spares above the standing number are
// ended: sends this far apart find the one standing spare ready, and a burst's
// extra spares would keep every later start on top of an execution.
export const BURST_IDLE_MS = 1_000;
/**
 * Spares kept while a run sends one scripted request after another. A worker
 * spends most of its start loading its code and locking its realm down, on a
 * thread of its own, so several starting side by side keep up with a run
 * where one alone makes every send wait for it.
 */
export const RUN_SPARE_WORKERS = Math.min(4, Math.max(2, Math.floor((globalThis.navigator?.hardwareConcurrency ?? 4) / 2)));

// A started worker and the moment it has loaded and locked its realm down.
interface StartedWorker {
  worker: Worker;
  ready: Promise<void>;
  isReady: boolean;
}

interface TakenWorker {
  started: StartedWorker;
  refillLater: boolean;
}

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

/**
 * Runs each script in a worker of its own, ended when the execution ends. A
 * spare worker is started ahead and has loaded and locked down by the time the
 * next execution takes it, so that execution only posts its message; the next
 * spare starts as soon as one is taken. When an execution finds its spare
 * still starting, sends come faster than one worker starts, so one more spare
 * is kept (up to `burstLimit`) and they start side by side; a quiet spell
 * ends the extra ones. The check runs here first, so a refused script reaches
 * no worker.
 */
export class ScriptSandbox {
  private readonly spares: StartedWorker[] = [];
  private readonly reservations = new Set<{ count: number }>();
  private readonly checks = new Map<string, CheckFinding>();
  private burst = 0;
  private idleTimer: ReturnType<typeof setTimeout> | null = null;

  constructor(
    private readonly createWorker: WorkerFactory = defaultFactory,
    private readonly spareCount = SPARE_WORKERS,
    private readonly burstLimit = RUN_SPARE_WORKERS,
  ) {}

  /** How many spares to keep: the standing number, more while sends come quickly or a reservation holds. */
  private spareTarget(): number {
    let target = Math.max(this.spareCount, this.burst);
    for (const { count } of this.reservations) target = Math.max(target, count);
    return target;
  }

  private endSurplus(): void {
    for (const surplus of this.spares.splice(this.spareTarget())) surplus.worker.terminate();
  }

  /**
   * Keeps `count` spares from the next execution on, until the returned
   * release is called; then spares above the standing number are ended. No
   * worker starts for the reservation itself: a run of blank scripts starts none.
   */
  reserveSpares(count: number): () => void {
    const reservation = { count };
    this.reservations.add(reservation);
    return () => {
      if (this.reservations.delete(reservation)) this.endSurplus();
    };
  }

  /** The spares started and not yet taken. */
  get spareWorkers(): number {
    return this.spares.length;
  }

  private start(): StartedWorker {
    const worker = this.createWorker();
    const started: StartedWorker = {
      worker,
      isReady: false,
      ready: new Promise<void>((resolve, reject) => {
        worker.onmessage = (event: MessageEvent) => {
          if (!isWorkerReady(event.data)) return;
          started.isReady = true;
          resolve();
        };
        worker.onerror = (event: ErrorEvent) => {
          event.preventDefault();
          // A spare that failed to load is not handed out.
          const index = this.spares.indexOf(started);
          if (index >= 0) this.spares.splice(index, 1);
          worker.terminate();
          reject(new Error(event.message || SCRIPT_WORKER_FAILED));
        };
      }),
    };
    started.ready.catch(() => undefined);
    return started;
  }

  /**
   * Takes a worker for one execution. The spares are topped up at once while
   * sends come quickly or a run holds a reservation; otherwise a ready spare
   * was waiting, the next send is likely some time off, and `refill` is left
   * to the caller for when the execution is over, so the new worker's start
   * does not compete with the execution and the page's work on its result.
   */
  private take(): TakenWorker {
    const readyAt = this.spares.findIndex((spare) => spare.isReady);
    let started: StartedWorker;
    let refillLater = false;
    if (readyAt >= 0) {
      started = this.spares.splice(readyAt, 1)[0];
      refillLater = this.spareTarget() === this.spareCount && this.burst === 0;
    } else {
      // This execution waits on a start that is already under way.
      if (this.spares.length > 0) this.burst = Math.min(this.burstLimit, Math.max(this.burst, this.spareCount) + 1);
      started = this.spares.shift() ?? this.start();
    }
    if (!refillLater) this.refill();
    this.restartIdleTimer();
    return { started, refillLater };
  }

  private refill(): void {
    const target = this.spareTarget();
    while (this.spares.length < target) this.spares.push(this.start());
  }

  private restartIdleTimer(): void {
    if (this.burst === 0) return;
    if (this.idleTimer !== null) clearTimeout(this.idleTimer);
    this.idleTimer = setTimeout(() => {
      this.idleTimer = null;
      this.burst = 0;
      this.endSurplus();
    }, BURST_IDLE_MS);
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
    let worker!: Worker;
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
      let refillLater = false;
      const end = () => {
        settled = true;
        clearTimeout(timer);
        options.signal?.removeEventListener("abort", onAbort);
        worker.terminate();
        // Later: the result reaches the page's views first (a worker's start costs the page's thread a few ms).
        if (refillLater) setTimeout(() => this.refill(), REFILL_DELAY_MS);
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

      const onMessage = (event: MessageEvent) => {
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
      const onError = (event: ErrorEvent) => {
        event.preventDefault();
        settle(() => reject(new Error(event.message || SCRIPT_WORKER_FAILED)));
      };
      const begin = ({ started, refillLater: later }: TakenWorker, retry: boolean) => {
        worker = started.worker;
        refillLater ||= later;
        started.ready.then(
          () => {
            if (settled) return;
            worker.onmessage = onMessage;
            worker.onerror = onError;
            worker.postMessage({ type: "execute", id, script, context } satisfies PageMessage);
          },
          (error: Error) => {
            if (settled) return;
            // Nothing of the script reached a worker that failed to start: it runs on a fresh one, once.
            if (retry) begin(this.take(), false);
            else settle(() => reject(error));
          },
        );
      };
      begin(this.take(), true);
    });
  }
}

let sandbox: ScriptSandbox | null = null;

/** The page's one sandbox. */
export function getScriptSandbox(): ScriptSandbox {
  sandbox ??= new ScriptSandbox();
  return sandbox;
}
