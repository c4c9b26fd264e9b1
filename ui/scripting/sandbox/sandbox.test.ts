import { afterEach, describe, expect, it, vi } from "vitest";
import type { ScriptContext } from "../protocol";
import { BURST_IDLE_MS, REFILL_DELAY_MS, ScriptSandbox } from "./sandbox";

/**
 * A worker that completes any execution it is given; it records whether it
 * was ended. By default it says it is ready at once; "held" waits for
 * `becomeReady()`, "dies" fails to load.
 */
class FakeWorker {
  onmessage: ((event: MessageEvent) => void) | null = null;
  onerror: ((event: ErrorEvent) => void) | null = null;
  terminated = false;
  executions = 0;
  constructor(start: "ready" | "held" | "dies" = "ready") {
    if (start === "ready") queueMicrotask(() => this.becomeReady());
    if (start === "dies") queueMicrotask(() => this.onerror?.({ message: "load failed", preventDefault() {} } as ErrorEvent));
  }
  becomeReady() {
    this.onmessage?.({ data: { type: "ready" } } as MessageEvent);
  }
  postMessage(message: { type: string; id: string }) {
    if (message.type !== "execute") return;
    this.executions += 1;
    const result = { success: true, durationMs: 0, logs: [], tests: [], variableChanges: [], aborted: false };
    queueMicrotask(() => this.onmessage?.({ data: { type: "complete", executionId: message.id, result } } as MessageEvent));
  }
  terminate() {
    this.terminated = true;
  }
}

const context = { scriptType: "test", requestId: "r", requestName: "r", timeoutMs: 1_000 } as unknown as ScriptContext;

/** A sandbox over fake workers; `starts` gives how each next worker starts (then "ready"). */
function sandboxWithWorkers(starts: Array<"ready" | "held" | "dies"> = [], burstLimit = 3) {
  const workers: FakeWorker[] = [];
  const sandbox = new ScriptSandbox(
    () => {
      const worker = new FakeWorker(starts.shift());
      workers.push(worker);
      return worker as unknown as Worker;
    },
    1,
    burstLimit,
  );
  const alive = () => workers.filter((worker) => !worker.terminated).length;
  return { sandbox, workers, alive };
}

afterEach(() => {
  vi.useRealTimers();
});

describe("spare workers", () => {
  it("starts no worker for a blank or a refused script, even while spares are reserved", async () => {
    const { sandbox, workers } = sandboxWithWorkers();
    const release = sandbox.reserveSpares(4);
    expect((await sandbox.execute("  \n", context)).success).toBe(true);
    expect((await sandbox.execute("eval('1')", context)).error?.message).toBe("eval() is not allowed");
    release();
    expect(workers).toHaveLength(0);
  });

  it("keeps the reserved number of spares during a run, one worker per execution, and ends the surplus on release", async () => {
    const { sandbox, workers, alive } = sandboxWithWorkers();
    await sandbox.execute("1", context);
    // The standing number: the worker of that execution was ended, one spare waits.
    expect(alive()).toBe(1);

    const release = sandbox.reserveSpares(3);
    expect(workers).toHaveLength(2);
    for (let run = 0; run < 5; run += 1) {
      expect((await sandbox.execute("1", context)).success).toBe(true);
      expect(sandbox.spareWorkers).toBe(3);
    }
    expect(workers.every((worker) => worker.executions <= 1)).toBe(true);
    expect(workers.filter((worker) => worker.executions === 1).every((worker) => worker.terminated)).toBe(true);
    release();
    expect(sandbox.spareWorkers).toBe(1);
    expect(alive()).toBe(1);
  });

  it("keeps more spares while executions find theirs still starting, never more than the limit, and ends them after a quiet spell", async () => {
    vi.useFakeTimers();
    const { sandbox, workers, alive } = sandboxWithWorkers(["ready", ...Array(12).fill("held")], 3);
    await sandbox.execute("1", context);
    const pending: Array<Promise<unknown>> = [];
    // Each execution comes while the spare started for it is still loading.
    const grown: number[] = [];
    for (let send = 0; send < 5; send += 1) {
      pending.push(sandbox.execute("1", context));
      await vi.advanceTimersByTimeAsync(0);
      grown.push(sandbox.spareWorkers);
    }
    expect(grown).toEqual([2, 3, 3, 3, 3]);
    for (const worker of workers) worker.becomeReady();
    for (const result of await Promise.all(pending)) expect((result as { success: boolean }).success).toBe(true);
    expect(workers.every((worker) => worker.executions <= 1)).toBe(true);

    // A ready spare is taken without starting more.
    const started = workers.length;
    await sandbox.execute("1", context);
    expect(workers.length - started).toBe(1);
    expect(sandbox.spareWorkers).toBe(3);

    await vi.advanceTimersByTimeAsync(BURST_IDLE_MS);
    expect(sandbox.spareWorkers).toBe(1);
    expect(alive()).toBe(1);
  });

  it("starts the next spare after an execution that found its spare ready, not while it runs", async () => {
    vi.useFakeTimers();
    const { sandbox, workers, alive } = sandboxWithWorkers(["ready", "ready", "held"]);
    await sandbox.execute("1", context);
    await vi.advanceTimersByTimeAsync(0);
    expect(workers).toHaveLength(2);
    const running = sandbox.execute("1", context);
    // The ready spare took the execution; the next one waits until the result is in.
    expect(workers).toHaveLength(2);
    expect((await running).success).toBe(true);
    await vi.advanceTimersByTimeAsync(0);
    expect(workers).toHaveLength(2);
    await vi.advanceTimersByTimeAsync(REFILL_DELAY_MS);
    expect(workers).toHaveLength(3);
    expect(alive()).toBe(1);
    expect(workers[1].executions).toBe(1);
  });

  it.each([
    { case: "a spare that died while waiting is not handed out", starts: ["ready", "dies"] as const, beforeUse: true },
    { case: "an execution whose spare dies before it is ready runs on a fresh worker", starts: ["ready", "held"] as const, beforeUse: false },
  ])("$case", async ({ starts, beforeUse }) => {
    const { sandbox, workers } = sandboxWithWorkers([...starts]);
    await sandbox.execute("1", context);
    const spare = workers[1];
    if (beforeUse) await Promise.resolve();
    const result = sandbox.execute("1", context);
    if (!beforeUse) spare.onerror?.({ message: "load failed", preventDefault() {} } as ErrorEvent);
    expect((await result).success).toBe(true);
    expect(spare.executions).toBe(0);
    expect(spare.terminated).toBe(true);
    expect(workers.filter((worker) => worker.executions === 1)).toHaveLength(2);
  });

  it("reports a worker that fails to start twice, without running the script anywhere", async () => {
    const { sandbox, workers } = sandboxWithWorkers(["dies", "dies", "dies"]);
    await expect(sandbox.execute("1", context)).rejects.toThrow("load failed");
    expect(workers.every((worker) => worker.executions === 0)).toBe(true);
  });
});
