// The script worker. Every execution runs in a realm of its own inside the
// QuickJS engine: its own heap, intrinsics and global object, holding only the
// script API and the globals scripts may use. The realm is thrown away when
// its execution ends, so nothing a script does outlives it; the worker's own
// globals (its messages, the page) are never reachable from inside one.
import realmSource from "./realm/realmEntry?realm-source";
import type { PageMessage, ScriptContext, ScriptExecutionResult, SendRequestResult, WorkerMessage, WorkerReady } from "../protocol";
import { DEFAULT_WORKER_TIMEOUT_MS, timeoutResult } from "../protocol";
import { createGlobalsBridge } from "./bridge/globalsBridge";
import { loadEngine } from "./engine/loadEngine";
import { Realm, RealmInterrupted, type HostFunctions } from "./engine/realm";
import { lazySourceText } from "./realm/lazySources";

const scope = self as unknown as {
  postMessage(message: WorkerMessage | WorkerReady): void;
  addEventListener(type: "message", listener: (event: MessageEvent<PageMessage>) => void): void;
};
const post = (message: WorkerMessage | WorkerReady) => scope.postMessage(message);

type Execution = {
  id: string;
  /** The execution's time limit in milliseconds. */
  limit: number;
  realm: Realm;
  /** Ends the realm and whatever its globals still hold (timers, fetches, keys). */
  release(): void;
  timer: ReturnType<typeof setTimeout>;
  pendingSendRequests: Map<string, { resolve(result: string): void; reject(error: Error): void }>;
};

/** A realm made ahead of its execution; the execution is filled in when it is taken. */
type PreparedRealm = { realm: Realm; slot: { execution: Execution | null }; release(): void };

const executions = new Map<string, Execution>();
const engine = await loadEngine();

function end(execution: Execution, message?: WorkerMessage) {
  if (executions.get(execution.id) !== execution) return;
  executions.delete(execution.id);
  clearTimeout(execution.timer);
  for (const pending of execution.pendingSendRequests.values()) pending.reject(new Error("Script execution ended"));
  execution.pendingSendRequests.clear();
  if (message) post(message);
  try {
    execution.release();
  } catch (error) {
    // The engine itself failed: no realm can be trusted to it any more. Thrown
    // outside every handler, so the page sees the worker fail and starts afresh.
    setTimeout(() => {
      throw error;
    });
  }
}

function failWith(execution: Execution, error: unknown) {
  const { message, stack } = (error ?? {}) as { message?: unknown; stack?: unknown };
  end(execution, { type: "error", executionId: execution.id, error: { message: String(message ?? "Script worker failed"), stack: String(stack ?? "") } });
}

const timedOut = (execution: Execution) => end(execution, { type: "complete", executionId: execution.id, result: timeoutResult(execution.limit) });

/**
 * Ends an execution with what its realm reported, in a task of its own (the
 * realm is still inside the call that reported). A realm that was interrupted
 * reports too late: its execution gets the timeout result instead.
 */
function reportLater(execution: Execution, message: WorkerMessage) {
  queueMicrotask(() => (execution.realm.wasInterrupted ? timedOut(execution) : end(execution, message)));
}

/** Runs one step of an execution's realm; a passed deadline gives the timeout result. */
function step(execution: Execution, work: () => void) {
  try {
    work();
  } catch (error) {
    if (error instanceof RealmInterrupted) timedOut(execution);
    else failWith(execution, error);
    return;
  }
  if (execution.realm.wasInterrupted) timedOut(execution);
}

function prepareRealm(): PreparedRealm {
  const slot: { execution: Execution | null } = { execution: null };
  let realm: Realm | null = null;
  const current = () => {
    if (!slot.execution) throw new Error("This realm has no execution");
    return slot.execution;
  };
  const globals = createGlobalsBridge({
    fireTimer: (id: number) => {
      const execution = slot.execution;
      if (execution && realm?.alive) step(execution, () => realm!.call("timer", id));
    },
  });
  const functions: HostFunctions = {
    ...globals.functions,
    now: () => performance.now(),
    lazySource: lazySourceText,
    log: (entry) => {
      post({ type: "log", executionId: current().id, entry: JSON.parse(String(entry)) });
    },
    sendRequest: (spec) => {
      const execution = current();
      return new Promise<string>((resolve, reject) => {
        const requestId = crypto.randomUUID();
        execution.pendingSendRequests.set(requestId, { resolve, reject });
        post({ type: "sendRequest", executionId: execution.id, requestId, spec: JSON.parse(String(spec)) });
      });
    },
    complete: (result) => {
      const execution = current();
      let parsed: ScriptExecutionResult;
      try {
        parsed = JSON.parse(String(result)) as ScriptExecutionResult;
      } catch (error) {
        failWith(execution, error);
        return;
      }
      reportLater(execution, { type: "complete", executionId: execution.id, result: parsed });
    },
    fail: (failure) => {
      const execution = current();
      const [message, stack] = JSON.parse(String(failure)) as [string, string];
      reportLater(execution, { type: "error", executionId: execution.id, error: { message, stack } });
    },
  };
  realm = Realm.create(engine, realmSource, functions);
  realm.onSettled = () => {
    const execution = slot.execution;
    if (execution && realm?.alive) step(execution, () => realm!.runJobs());
  };
  const made = realm;
  return {
    realm: made,
    slot,
    release: () => {
      globals.dispose();
      made.dispose();
    },
  };
}

let spare: PreparedRealm | null = null;
let spareTimer: ReturnType<typeof setTimeout> | null = null;

/** Makes the next realm in a task of its own, after the execution that took the last one has started. */
function prepareSpareSoon() {
  if (spare || spareTimer !== null) return;
  spareTimer = setTimeout(() => {
    spareTimer = null;
    if (!spare) spare = prepareRealm();
  }, 0);
}

function takeRealm(): PreparedRealm {
  const taken = spare ?? prepareRealm();
  spare = null;
  prepareSpareSoon();
  return taken;
}

function execute(id: string, script: string, context: ScriptContext) {
  if (executions.has(id)) return;
  const limit = typeof context.timeoutMs === "number" && context.timeoutMs > 0 ? context.timeoutMs : DEFAULT_WORKER_TIMEOUT_MS;
  let prepared: PreparedRealm;
  try {
    prepared = takeRealm();
  } catch (error) {
    const { message, stack } = (error ?? {}) as Error;
    post({ type: "error", executionId: id, error: { message: String(message ?? "Script worker failed"), stack: String(stack ?? "") } });
    return;
  }
  const execution: Execution = {
    id,
    limit,
    realm: prepared.realm,
    release: prepared.release,
    timer: setTimeout(() => timedOut(execution), limit),
    pendingSendRequests: new Map(),
  };
  prepared.slot.execution = execution;
  executions.set(id, execution);
  prepared.realm.setDeadline(performance.now() + limit);
  step(execution, () => prepared.realm.call("run", JSON.stringify(script), JSON.stringify(context)));
}

scope.addEventListener("message", (event) => {
  const message = event.data;
  if (typeof message !== "object" || message === null) return;
  switch (message.type) {
    case "execute":
      if (typeof message.id === "string" && typeof message.script === "string" && message.context) execute(message.id, message.script, message.context);
      break;
    case "cancel": {
      // A cancelled execution is stopped, not left to run on: its realm goes.
      const execution = executions.get(message.id);
      if (execution) end(execution);
      break;
    }
    case "sendRequestResult": {
      const execution = executions.get(message.executionId);
      const pending = execution?.pendingSendRequests.get(message.id);
      if (!execution || !pending) break;
      execution.pendingSendRequests.delete(message.id);
      if (typeof message.error === "string") pending.reject(new Error(message.error));
      else if (message.result) pending.resolve(JSON.stringify(message.result satisfies SendRequestResult));
      else pending.reject(new Error("No response from sendRequest"));
      break;
    }
  }
});

spare = prepareRealm();
post({ type: "ready" });
