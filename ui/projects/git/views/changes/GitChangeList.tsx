import type { KeyboardEvent } from "react";
import { VirtualList, cn } from "../../../../foundation/kit";
import type { GitChangeEntry } from "../../statusRows";
import { changeKindLetter, changeKindTone, type ChangeTone } from "./changeRules";

export type ChangeListMode = "staged" | "unstaged";

const ROW_HEIGHT = 28;
const VIRTUAL_ABOVE = 80;

const TONE_CLASSES: Record<ChangeTone, string> = {
  positive: "text-green-600 dark:text-green-400",
  warning: "text-amber-600 dark:text-amber-400",
  destructive: "text-destructive",
  muted: "text-muted-foreground",
};

export interface GitChangeListProps {
  entries: readonly GitChangeEntry[];
  mode: ChangeListMode;
  selectedPath: string | null;
  selectedStaged: boolean | null;
  /** Stops the per-file controls while a git command runs. */
  busy: boolean;
  onSelect: (entry: GitChangeEntry) => void;
  onStage?: (path: string) => void;
  onUnstage?: (path: string) => void;
}

export function GitChangeList({ entries, mode, selectedPath, selectedStaged, busy, onSelect, onStage, onUnstage }: GitChangeListProps) {
  const staged = mode === "staged";
  const renderRow = (entry: GitChangeEntry) => {
    const selected = entry.path === selectedPath && selectedStaged === staged;
    const conflicted = entry.status === "conflicted";
    const act = staged ? onUnstage : onStage;
    const onRowKey = (event: KeyboardEvent) => {
      if (event.target !== event.currentTarget || (event.key !== "Enter" && event.key !== " ")) return;
      event.preventDefault();
      onSelect(entry);
    };
    return (
      <div
        role="button"
        tabIndex={0}
        data-change-row={`${mode}:${entry.path}:${entry.status}`}
        aria-current={selected ? "true" : undefined}
        onClick={() => onSelect(entry)}
        onKeyDown={onRowKey}
        className={cn(
          "flex h-7 cursor-pointer items-center gap-2 border-l-2 border-transparent px-2 text-xs hover:bg-accent",
          selected && "bg-accent font-medium",
          conflicted && "border-destructive bg-destructive/10",
        )}
      >
        <span className="min-w-0 flex-1 truncate font-mono" title={entry.path}>
          {entry.path}
        </span>
        <span className={cn("w-3 shrink-0 text-center font-semibold", TONE_CLASSES[changeKindTone(entry.status)])}>{changeKindLetter(entry.status)}</span>
        {act ? (
          <button
            type="button"
            aria-label={`${staged ? "Unstage" : "Stage"} ${entry.path}`}
            title={staged ? "Unstage" : "Stage"}
            disabled={busy}
            className="flex size-5 shrink-0 items-center justify-center rounded text-sm hover:bg-background disabled:opacity-50"
            onClick={(event) => {
              event.stopPropagation();
              act(entry.path);
            }}
            onKeyDown={(event) => event.stopPropagation()}
          >
            {staged ? "\u2212" : "+"}
          </button>
        ) : null}
      </div>
    );
  };
  return (
    <VirtualList
      items={entries}
      rowHeight={ROW_HEIGHT}
      overscan={8}
      itemKey={(entry) => `${mode}:${entry.path}:${entry.status}`}
      renderRow={renderRow}
      className={entries.length > VIRTUAL_ABOVE ? "h-[336px] flex-none" : "h-auto overflow-visible"}
      empty={<p className="px-2 py-1 text-xs text-muted-foreground">{staged ? "No staged changes" : "No unstaged changes"}</p>}
    />
  );
}
