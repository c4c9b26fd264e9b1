// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { AutoSaveScheduler } from "./autoSaveScheduler";
import type { AutoSaveStatus } from "../../foundation/collections";

// Timers are faked: the scheduler's quiet period is what is under test, and
// only the order of writes and reports is checked.
beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

function scheduler(write: (id: string) => Promise<void> = async () => {}) {
  const statuses: AutoSaveStatus[] = [];
  const writes: string[] = [];
  const made = new AutoSaveScheduler({
    write: async (id) => {
      writes.push(id);
      await write(id);
    },
    onStatus: (status) => statuses.push(status),
  });
  const kinds = () => statuses.map((status) => status.kind);
  return { made, statuses, writes, kinds };
}

describe("the autosave scheduler", () => {
  it("writes a request once, 800 ms after the last of 5 s of keystrokes", async () => {
    const { made, writes, kinds } = scheduler();
    for (let key = 0; key < 50; key++) {
      made.schedule("req_a");
      await vi.advanceTimersByTimeAsync(100);
    }
    expect(writes).toEqual([]);
    await vi.advanceTimersByTimeAsync(699);
    expect(writes).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(writes).toEqual(["req_a"]);
    expect(kinds()).toEqual([...Array(50).fill("pending"), "saving", "saved"]);
  });

  it("an edit during a running write reports no saved for it, and its own write follows its quiet period", async () => {
    let release: () => void = () => {};
    const first = new Promise<void>((resolve) => (release = resolve));
    let calls = 0;
    const { made, writes, kinds } = scheduler(() => (++calls === 1 ? first : Promise.resolve()));
    made.schedule("req_a");
    await vi.advanceTimersByTimeAsync(800);
    made.schedule("req_a");
    release();
    await vi.advanceTimersByTimeAsync(0);
    expect(kinds()).toEqual(["pending", "saving", "pending"]);
    await vi.advanceTimersByTimeAsync(800);
    expect(writes).toEqual(["req_a", "req_a"]);
    expect(kinds()).toEqual(["pending", "saving", "pending", "saving", "saved"]);
  });

  it("two requests edited alternately each get their own timer and both are written", async () => {
    const { made, writes } = scheduler();
    for (let key = 0; key < 6; key++) {
      made.schedule(key % 2 === 0 ? "req_a" : "req_b");
      await vi.advanceTimersByTimeAsync(300);
    }
    await vi.advanceTimersByTimeAsync(800);
    expect(writes.sort()).toEqual(["req_a", "req_b"]);
  });

  it("a failing write reports its message; cancelling every save drops them unwritten and reports idle", async () => {
    const { made, writes, statuses } = scheduler(() => Promise.reject("EACCES: Permission denied"));
    made.schedule("req_a");
    await vi.advanceTimersByTimeAsync(800);
    expect(statuses.at(-1)).toEqual({ kind: "error", requestId: "req_a", message: "EACCES: Permission denied" });

    made.schedule("req_b");
    made.destroy();
    made.schedule("req_c");
    await vi.advanceTimersByTimeAsync(2000);
    expect(writes).toEqual(["req_a"]);
    expect(statuses.at(-1)).toEqual({ kind: "idle" });
  });
});
