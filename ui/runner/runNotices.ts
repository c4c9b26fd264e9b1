import type { NetworkLogEntry } from "../requests/networkLog";
import type { RunnerResultItem } from "./runnerTypes";

/** How long a run's notices wait to reach the store together. */
export const RUN_NOTICE_INTERVAL_MS = 250;

export interface RunNoticeBatch {
  /** Every notice of a result (started, completed), in the order they came. */
  items: RunnerResultItem[];
  /** Network log entries in the order the requests completed. */
  logEntries: NetworkLogEntry[];
}

/**
 * Gathers a run's notices and hands them on together once the interval has
 * passed, so the store changes, and the views draw, a few times a second
 * rather than several times per request. Waiting notices never wait longer
 * than the interval, a delay between requests included.
 */
export function createRunNoticeQueue(deliver: (batch: RunNoticeBatch) => void, intervalMs = RUN_NOTICE_INTERVAL_MS) {
  let items: RunnerResultItem[] = [];
  let logEntries: NetworkLogEntry[] = [];
  let timer: ReturnType<typeof setTimeout> | null = null;

  const flush = () => {
    if (timer !== null) clearTimeout(timer);
    timer = null;
    if (items.length === 0 && logEntries.length === 0) return;
    const batch = { items, logEntries };
    items = [];
    logEntries = [];
    deliver(batch);
  };
  const schedule = () => {
    timer ??= setTimeout(flush, intervalMs);
  };
  return {
    item(result: RunnerResultItem) {
      items.push(result);
      schedule();
    },
    logEntry(entry: NetworkLogEntry) {
      logEntries.push(entry);
      schedule();
    },
    /** Hands on what waits now. */
    flush,
    /** Drops what waits; nothing more is handed on until the next notice. */
    discard() {
      if (timer !== null) clearTimeout(timer);
      timer = null;
      items = [];
      logEntries = [];
    },
  };
}
