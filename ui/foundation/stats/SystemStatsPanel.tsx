import { StatTile } from "./StatTile";
import { formatCpuPercent, formatMemoryMb, formatPid, formatUptimeValue } from "./statsFormat";
import { useSystemStats } from "./useSystemStats";

export interface SystemStatsPanelProps {
  /** True while the tools panel is visible with this tab selected; nothing is polled otherwise. */
  active: boolean;
}

export function SystemStatsPanel({ active }: SystemStatsPanelProps) {
  const { stats, error } = useSystemStats(active);

  if (error && !stats) {
    return (
      <div className="flex flex-col gap-2 p-4">
        <Heading />
        <p className="text-sm text-muted-foreground">{error}</p>
      </div>
    );
  }

  return (
    <div className="flex flex-col gap-3 p-4">
      <Heading />
      <p className="text-xs text-muted-foreground">Korvane process — updates every 5s while this tab is open</p>
      <div className="grid grid-cols-2 gap-3 md:grid-cols-4">
        <StatTile label="CPU Usage" value={formatCpuPercent(stats?.cpuPercent)} />
        <StatTile label="Memory Usage" value={formatMemoryMb(stats?.memoryMb)} />
        <StatTile label="Uptime" value={formatUptimeValue(stats?.uptimeSecs)} />
        <StatTile label="Process ID" value={formatPid(stats?.pid)} />
      </div>
      {error ? <p className="text-xs text-muted-foreground">{error}</p> : null}
    </div>
  );
}

function Heading() {
  return <h3 className="text-sm font-semibold">System Resources</h3>;
}
