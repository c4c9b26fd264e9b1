// The tools panel's process statistics view.
export { SystemStatsPanel, type SystemStatsPanelProps } from "./SystemStatsPanel";
export { StatTile, type StatTileProps } from "./StatTile";
export { useSystemStats, type SystemStatsView } from "./useSystemStats";
export { STATS_POLL_INTERVAL_MS, startStatsPolling, type StatsReading } from "./statsPolling";
export { STATS_FALLBACK_ERROR, formatCpuPercent, formatMemoryMb, formatPid, formatUptime, formatUptimeValue, statsErrorText } from "./statsFormat";
