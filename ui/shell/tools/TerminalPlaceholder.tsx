import { Plus } from "lucide-react";

/** The tools panel's terminal tab: a placeholder by design, this app runs no terminal sessions. */
export function TerminalPlaceholder() {
  return (
    <div className="flex h-full min-h-0 text-xs">
      <div className="flex w-40 shrink-0 flex-col border-r border-border">
        <div className="flex h-7 items-center justify-between px-2 font-medium">
          Sessions
          <button type="button" disabled title="Coming soon" aria-label="New session" className="rounded-sm p-0.5 opacity-50">
            <Plus className="size-3" />
          </button>
        </div>
        <div className="flex flex-1 flex-col items-center justify-center gap-0.5 text-muted-foreground">
          <span>No sessions yet.</span>
          <span className="text-[10px]">Coming soon</span>
        </div>
      </div>
      <div className="flex flex-1 items-center justify-center text-muted-foreground">No terminal session selected</div>
    </div>
  );
}
