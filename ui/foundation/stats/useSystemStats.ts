import { useEffect, useState } from "react";
import { getSystemStats, type SystemStats } from "../host";
import { STATS_POLL_INTERVAL_MS, startStatsPolling } from "./statsPolling";

export interface SystemStatsView {
  stats: SystemStats | null;
  error: string | null;
}

/** The process figures, polled while `active`; a failed read keeps the figures read before. */
export function useSystemStats(active: boolean): SystemStatsView {
  const [view, setView] = useState<SystemStatsView>({ stats: null, error: null });

  useEffect(() => {
    if (!active) return;
    return startStatsPolling(
      getSystemStats,
      (reading) => setView((previous) => ("stats" in reading ? { stats: reading.stats, error: null } : { stats: previous.stats, error: reading.error })),
      STATS_POLL_INTERVAL_MS,
    );
  }, [active]);

  return view;
}
