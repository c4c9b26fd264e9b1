import { cn } from "../../foundation/kit";
import { statusColorClass } from "../../foundation/format";
import { methodClassName } from "../../foundation/model";
import { formatLogDuration, formatLogSize, formatLogStatus, formatLogTime } from "./formatLog";
import type { NetworkLogEntry } from "./networkLogEntry";

export interface NetworkLogTableProps {
  entries: readonly NetworkLogEntry[];
  selectedId: string | null;
  onSelect?: (id: string) => void;
}

const COLUMNS = ["METHOD", "STATUS", "DOMAIN", "PATH", "TIME", "DURATION", "SIZE"];

export function NetworkLogTable({ entries, selectedId, onSelect }: NetworkLogTableProps) {
  if (entries.length === 0) {
    return (
      <div className="flex min-h-[120px] items-center justify-center text-sm text-muted-foreground">Send a request to see network activity.</div>
    );
  }
  return (
    <table className="w-full min-w-[640px] border-collapse text-xs">
      <thead className="sticky top-0 z-10 bg-background">
        <tr className="border-b text-left text-muted-foreground">
          {COLUMNS.map((column) => (
            <th key={column} className="px-2 py-1 font-medium">
              {column}
            </th>
          ))}
        </tr>
      </thead>
      <tbody>
        {entries.map((entry) => (
          <tr
            key={entry.id}
            title={entry.error ? entry.error : entry.url}
            aria-selected={entry.id === selectedId}
            onClick={() => onSelect?.(entry.id)}
            className={cn("cursor-pointer border-b hover:bg-accent/50", entry.id === selectedId && "bg-accent")}
          >
            <td className={cn("px-2 py-1 font-semibold", methodClassName(entry.method))}>{entry.method.toUpperCase()}</td>
            <td className={cn("px-2 py-1 font-mono", statusColorClass(entry.statusCode, entry.error))}>{formatLogStatus(entry)}</td>
            <td className="max-w-[160px] truncate px-2 py-1">{entry.domain || "—"}</td>
            <td className="max-w-[280px] truncate px-2 py-1 text-muted-foreground">{entry.path || "/"}</td>
            <td className="px-2 py-1 font-mono text-muted-foreground">{formatLogTime(entry.startedAt)}</td>
            <td className="px-2 py-1 font-mono">{formatLogDuration(entry.durationMs)}</td>
            <td className="px-2 py-1 font-mono text-muted-foreground">{formatLogSize(entry.sizeBytes)}</td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}
NetworkLogTable.displayName = "NetworkLogTable";
