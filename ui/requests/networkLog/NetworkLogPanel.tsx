import { Trash2 } from "lucide-react";
import { useDispatch, useSelector } from "react-redux";
import { Button } from "../../foundation/kit";
import { clearNetworkLog, selectNetworkLogEntry, type NetworkLogState } from "./networkLogSlice";
import { NetworkLogTable } from "./NetworkLogTable";

// Typed against the one slice it reads, so it needs nothing else of the root state.
const selectNetworkLog = (state: { networkLog: NetworkLogState }) => state.networkLog;

export function networkLogCountText(count: number): string {
  if (count === 0) return "No requests this session";
  return `${count} request${count === 1 ? "" : "s"}`;
}

export function NetworkLogPanel() {
  const { entries, selectedId } = useSelector(selectNetworkLog);
  const dispatch = useDispatch();
  return (
    <div className="flex h-full min-h-0 flex-col">
      <div className="flex h-7 shrink-0 items-center justify-between border-b px-2 text-xs">
        <span className="text-muted-foreground">{networkLogCountText(entries.length)}</span>
        <Button
          variant="ghost"
          size="sm"
          className="h-6 gap-1 px-2"
          title="Clear network log"
          disabled={entries.length === 0}
          onClick={() => dispatch(clearNetworkLog())}
        >
          <Trash2 className="size-3.5" aria-hidden />
          Clear
        </Button>
      </div>
      <div className="min-h-0 flex-1 overflow-auto">
        <NetworkLogTable entries={entries} selectedId={selectedId} onSelect={(id) => dispatch(selectNetworkLogEntry(id))} />
      </div>
    </div>
  );
}
NetworkLogPanel.displayName = "NetworkLogPanel";
