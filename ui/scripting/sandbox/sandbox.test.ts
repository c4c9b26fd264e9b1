import { describe, expect, it } from "vitest";
import type { ScriptContext } from "../protocol";
import { ScriptSandbox } from "./sandbox";

/** A worker that says it is ready and completes any execution it is given; it records whether it was ended. */
class FakeWorker {
  onmessage: ((event: MessageEvent) => void) | null = null;
  onerror: ((event: ErrorEvent) => void) | null = null;
  terminated = false;
  executions = 0;
  constructor() {
    queueMicrotask(() => this.onmessage?.({ data: { type: "ready" } } as MessageEvent));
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

function sandboxWithWorkers() {
  const workers: FakeWorker[] = [];
  const sandbox = new ScriptSandbox(() => {
    const worker = new FakeWorker();
    workers.push(worker);
    return worker as unknown as Worker;
  });
  const alive = () => workers.filter((worker) => !worker.terminated).length;
  return { sandbox, workers, alive };
}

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
});
