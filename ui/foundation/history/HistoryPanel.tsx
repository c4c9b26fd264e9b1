import { memo, useCallback, useState } from "react";
import { Badge, Button, cn, Select, SelectContent, SelectItem, SelectTrigger, SelectValue, Tooltip, TooltipContent, TooltipProvider, TooltipTrigger } from "../kit";
import { httpMethods, methodClassName, type HistoryEntry } from "../model";
import { clearHistoryEntries, useAppDispatch, useAppSelector, warnOnFailure } from "../store";
import { formatDuration, formatTimestamp } from "./formatters";
import { ALL_METHODS, emptyHistoryText, filterHistory, groupHistory, statusBadgeVariant } from "./historyGroups";
import { reopenHistoryEntry } from "./reopenHistoryEntry";

/** The sidebar's list of sent requests, newest first, grouped by day. */
export function HistoryPanel() {
  const entries = useAppSelector((state) => state.history.entries);
  const dispatch = useAppDispatch();
  // Starts over at "ALL" whenever the panel is shown anew.
  const [method, setMethod] = useState<string>(ALL_METHODS);
  const open = useCallback((entry: HistoryEntry) => void dispatch(reopenHistoryEntry(entry)), [dispatch]);

  const filtered = filterHistory(entries, method);
  // Worked out on each draw; an open panel does not regroup at midnight by itself.
  const groups = groupHistory(filtered);

  return (
    <div className="flex h-full min-h-0 flex-col">
      <div className="flex shrink-0 items-center justify-between gap-2 border-b px-3 py-2">
        <h2 className="text-sm font-semibold">History</h2>
        <div className="flex items-center gap-1">
          <MethodFilter value={method} onChange={setMethod} />
          <Button variant="ghost" size="sm" onClick={() => void dispatch(clearHistoryEntries()).then(warnOnFailure)}>
            Clear
          </Button>
        </div>
      </div>
      <div className="min-h-0 flex-1 overflow-y-auto">
        {filtered.length === 0 ? (
          <p className="px-3 py-6 text-center text-sm text-muted-foreground">{emptyHistoryText(entries.length, method)}</p>
        ) : (
          groups.map((group) => (
            <section key={group.key} aria-label={group.label} data-history-group={group.key}>
              <h3 className="px-3 pb-1 pt-3 text-xs font-semibold uppercase tracking-wide text-muted-foreground">{group.label}</h3>
              {group.entries.map((entry) => (
                <HistoryRow key={entry.id} entry={entry} onOpen={open} />
              ))}
            </section>
          ))
        )}
      </div>
    </div>
  );
}

const MethodFilter = memo(function MethodFilter({ value, onChange }: { value: string; onChange: (method: string) => void }) {
  return (
    <TooltipProvider>
      <Select value={value} onValueChange={onChange}>
        <Tooltip>
          <TooltipTrigger asChild>
            <SelectTrigger className="h-7 w-[120px] text-xs" aria-label="Filter history by method">
              <SelectValue placeholder="All methods" />
            </SelectTrigger>
          </TooltipTrigger>
          <TooltipContent>Filter by HTTP method</TooltipContent>
        </Tooltip>
        <SelectContent align="end">
          <SelectItem value={ALL_METHODS}>All methods</SelectItem>
          {httpMethods.map((name) => (
            <SelectItem key={name} value={name}>
              {name}
            </SelectItem>
          ))}
        </SelectContent>
      </Select>
    </TooltipProvider>
  );
});

// A stored entry does not change, so a new send draws its own row alone, not every row of the session.
const HistoryRow = memo(function HistoryRow({ entry, onOpen }: { entry: HistoryEntry; onOpen: (entry: HistoryEntry) => void }) {
  return (
    <button type="button" className="flex w-full flex-col gap-1 px-3 py-2 text-left hover:bg-accent hover:text-accent-foreground" onClick={() => onOpen(entry)}>
      <span className="flex w-full min-w-0 items-center gap-2 text-sm">
        <span className={cn("shrink-0 font-bold", methodClassName(entry.method))}>{entry.method}</span>
        <span className="truncate text-muted-foreground">{entry.url}</span>
      </span>
      <span className="flex items-center gap-2 text-xs text-muted-foreground">
        <Badge variant={statusBadgeVariant(entry.status_code)}>{entry.status_code}</Badge>
        <span>{formatDuration(entry.duration_ms)}</span>
        <span>{formatTimestamp(entry.created_at)}</span>
      </span>
    </button>
  );
});
