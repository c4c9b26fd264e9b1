import { failureMessage } from "../../foundation/store";
import type { AutoSaveStatus } from "../../foundation/collections";

export const AUTO_SAVE_DEBOUNCE_MS = 800;

export interface AutoSaveSchedulerOptions {
  debounceMs?: number;
  /** Saves one request; resolves when it is written. */
  write(requestId: string): Promise<void>;
  onStatus?(status: AutoSaveStatus): void;
}

/**
 * Writes each request once per quiet period after its last edit. Every
 * schedule takes a new generation, so a timer or a write that ends after a
 * newer schedule of its request knows it is stale.
 */
export class AutoSaveScheduler {
  readonly debounceMs: number;
  private readonly pending = new Map<string, { timer: ReturnType<typeof setTimeout>; generation: number }>();
  private generation = 0;
  private destroyed = false;

  constructor(private readonly options: AutoSaveSchedulerOptions) {
    this.debounceMs = options.debounceMs ?? AUTO_SAVE_DEBOUNCE_MS;
  }

  schedule(requestId: string): void {
    if (this.destroyed || requestId === "") return;
    const waiting = this.pending.get(requestId);
    if (waiting) clearTimeout(waiting.timer);
    this.generation += 1;
    const generation = this.generation;
    this.report({ kind: "pending", requestId });
    const timer = setTimeout(() => void this.run(requestId, generation), this.debounceMs);
    this.pending.set(requestId, { timer, generation });
  }

  /** Drops the waiting save of one request (silently), or of all (reporting idle); a running write goes on. */
  cancel(requestId?: string): void {
    if (requestId !== undefined) {
      const waiting = this.pending.get(requestId);
      if (waiting) clearTimeout(waiting.timer);
      this.pending.delete(requestId);
      return;
    }
    for (const waiting of this.pending.values()) clearTimeout(waiting.timer);
    this.pending.clear();
    this.report({ kind: "idle" });
  }

  destroy(): void {
    this.cancel();
    this.destroyed = true;
  }

  private async run(requestId: string, generation: number): Promise<void> {
    const waiting = this.pending.get(requestId);
    if (waiting && waiting.generation !== generation) return;
    this.pending.delete(requestId);
    this.report({ kind: "saving", requestId });
    try {
      await this.options.write(requestId);
    } catch (failure) {
      this.report({ kind: "error", requestId, message: failureMessage(failure) || String(failure) });
      return;
    }
    const newer = this.pending.get(requestId);
    if (newer && newer.generation > generation) return;
    this.report({ kind: "saved", requestId, at: Date.now() });
  }

  private report(status: AutoSaveStatus): void {
    // A destroyed scheduler's running write still ends, but no longer reports into a reset slice.
    if (this.destroyed) return;
    this.options.onStatus?.(status);
  }
}
