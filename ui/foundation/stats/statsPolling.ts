import type { SystemStats } from "../host";
import { statsErrorText } from "./statsFormat";

export const STATS_POLL_INTERVAL_MS = 5_000;

export type StatsReading = { stats: SystemStats } | { error: string };

/**
 * Reads at once, then on every tick until stopped. A tick that falls while a
 * read is still out is skipped, so at most one call is outstanding; once
 * stopped, a read still out is dropped and no timer is left running.
 */
export function startStatsPolling(
  read: () => Promise<SystemStats>,
  report: (reading: StatsReading) => void,
  intervalMs: number = STATS_POLL_INTERVAL_MS,
): () => void {
  let stopped = false;
  let outstanding = false;

  const tick = () => {
    if (stopped || outstanding) return;
    outstanding = true;
    read().then(
      (stats) => {
        outstanding = false;
        if (!stopped) report({ stats });
      },
      (reason: unknown) => {
        outstanding = false;
        if (!stopped) report({ error: statsErrorText(reason) });
      },
    );
  };

  tick();
  const timer = setInterval(tick, intervalMs);
  return () => {
    stopped = true;
    clearInterval(timer);
  };
}
