// @vitest-environment node
import { afterEach, describe, expect, it, vi } from "vitest";
import type { ScriptContext } from "../protocol";
import { PAGE_TIMER_MARGIN_MS, SCRIPT_EXECUTION_CANCELLED, ScriptSandbox } from "./sandbox";

/**
 * A worker that completes any execution it is given, unless told to hang. By
 * default it says it is ready at once; "held" waits for `becomeReady()`,
 * "dies" fails to load.
 */
class FakeWorker {
  onmessage: ((event: MessageEvent) => void) | null = null;
  onerror: ((event: ErrorEvent) => void) | null = null;
  terminated = false;
  executions: string[] = [];
  cancelled: string[] = [];
  hang = false;
  constructor(start: "ready" | "held" | "dies" = "ready") {
    if (start === "ready") queueMicrotask(() => this.becomeReady());
    if (start === "dies") queueMicrotask(() => this.onerror?.({ message: "load failed", preventDefault() {} } as ErrorEvent));
  }
  becomeReady() {
    this.onmessage?.({ data: { type: "ready" } } as MessageEvent);
  }
  reply(data: unknown) {
    this.onmessage?.({ data } as MessageEvent);
  }
  postMessage(message: { type: string; id: string }) {
    if (message.type === "cancel") this.cancelled.push(message.id);
    if (message.type !== "execute") return;
    this.executions.push(message.id);
    if (this.hang) return;
    const result = { success: true, durationMs: 0, logs: [], tests: [], variableChanges: [], aborted: false };
    queueMicrotask(() => this.reply({ type: "complete", executionId: message.id, result }));
  }
  terminate() {
    this.terminated = true;
  }
}

const context = { scriptType: "test", requestId: "r", requestName: "r", timeoutMs: 1_000 } as unknown as ScriptContext;

/** A sandbox over fake workers; `starts` gives how each next worker starts (then "ready"). */
function sandboxWithWorkers(starts: Array<"ready" | "held" | "dies"> = []) {
  const workers: FakeWorker[] = [];
  const sandbox = new ScriptSandbox(() => {
    const worker = new FakeWorker(starts.shift());
    workers.push(worker);
    return worker as unknown as Worker;
  });
  return { sandbox, workers };
}

afterEach(() => {
  vi.useRealTimers();
});

describe("the script worker's life", () => {
  it("starts no worker for a blank or a refused script", async () => {
    const { sandbox, workers } = sandboxWithWorkers();
    expect((await sandbox.execute("  \n", context)).success).toBe(true);
    expect((await sandbox.execute("eval('1')", context)).error?.message).toBe("eval() is not allowed");
    expect(workers).toHaveLength(0);
    expect(sandbox.hasWorker).toBe(false);
  });

  it("serves every execution from one worker, each under an id of its own", async () => {
    const { sandbox, workers } = sandboxWithWorkers();
    const results = await Promise.all([sandbox.execute("1", context), sandbox.execute("2", context), sandbox.execute("3", context)]);
    expect(results.every((result) => result.success)).toBe(true);
    expect(workers).toHaveLength(1);
    expect(new Set(workers[0].executions).size).toBe(3);
    expect(workers[0].terminated).toBe(false);
  });

  it("ignores messages that name another execution or are not well formed", async () => {
    const { sandbox, workers } = sandboxWithWorkers();
    const worker = () => workers[0];
    await sandbox.execute("1", context);
    worker().hang = true;
    const running = sandbox.execute("1", context);
    await vi.waitFor(() => expect(worker().executions).toHaveLength(2));
    const id = worker().executions[1];
    worker().reply({ type: "complete", executionId: "someone-else", result: { success: false } });
    worker().reply({ type: "complete", executionId: id, result: { success: "yes" } });
    worker().reply({ type: "complete", executionId: id, result: { success: true, durationMs: 1, logs: [], tests: [], variableChanges: [], aborted: false } });
    expect((await running).durationMs).toBe(1);
  });

  it("cancels an execution in the worker and rejects it on the page", async () => {
    const { sandbox, workers } = sandboxWithWorkers();
    await sandbox.execute("1", context);
    workers[0].hang = true;
    const controller = new AbortController();
    const running = sandbox.execute("1", context, { signal: controller.signal });
    await vi.waitFor(() => expect(workers[0].executions).toHaveLength(2));
    controller.abort();
    await expect(running).rejects.toThrow(SCRIPT_EXECUTION_CANCELLED);
    expect(workers[0].cancelled).toEqual([workers[0].executions[1]]);
    expect(workers[0].terminated).toBe(false);
  });

  it("ends a worker that does not answer within the limit, answers its executions with the timeout result, and starts afresh", async () => {
    vi.useFakeTimers();
    const { sandbox, workers } = sandboxWithWorkers();
    await sandbox.execute("1", context);
    workers[0].hang = true;
    const first = sandbox.execute("1", context);
    const second = sandbox.execute("2", { ...context, timeoutMs: 60_000 } as ScriptContext);
    await vi.advanceTimersByTimeAsync(1_000 + PAGE_TIMER_MARGIN_MS);
    expect(await first).toMatchObject({ success: false, aborted: true, error: { message: "Script execution timed out after 1000ms" } });
    // The other execution was held by the same stuck worker.
    expect((await second).aborted).toBe(true);
    expect(workers[0].terminated).toBe(true);
    expect((await sandbox.execute("1", context)).success).toBe(true);
    expect(workers).toHaveLength(2);
  });

  it.each([
    { case: "a worker that fails to load is replaced once and the script runs there", starts: ["dies"] as const, result: "ran" },
    { case: "a worker that fails to load twice is reported, the script run nowhere", starts: ["dies", "dies"] as const, result: "load failed" },
  ])("$case", async ({ starts, result }) => {
    const { sandbox, workers } = sandboxWithWorkers([...starts]);
    const outcome = sandbox.execute("1", context).then(
      () => "ran",
      (error: Error) => error.message,
    );
    expect(await outcome).toBe(result);
    expect(workers.slice(0, starts.length).every((worker) => worker.terminated && worker.executions.length === 0)).toBe(true);
  });

  it("ends the executions of a worker that fails after it was ready, and serves the next one from a fresh worker", async () => {
    const { sandbox, workers } = sandboxWithWorkers();
    await sandbox.execute("1", context);
    workers[0].hang = true;
    const running = sandbox.execute("1", context);
    await vi.waitFor(() => expect(workers[0].executions).toHaveLength(2));
    workers[0].onerror?.({ message: "crashed", preventDefault() {} } as ErrorEvent);
    await expect(running).rejects.toThrow("crashed");
    expect((await sandbox.execute("1", context)).success).toBe(true);
    expect(workers).toHaveLength(2);
  });
});
