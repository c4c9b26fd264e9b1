import { FileText } from "lucide-react";
import { Fragment } from "react";
import { cn } from "../../../../foundation/kit";
import type { DiffHunk, FileDiff } from "../../../diff";
import { diffBadgeLabel, diffBadgeTone, diffLineSign, diffSideLabel, diffTitle, type DiffBadgeTone } from "./diffRules";
import { GitViewHeader } from "./GitViewHeader";

const BADGE_TONES: Record<DiffBadgeTone, string> = {
  green: "bg-green-500/15 text-green-700 dark:text-green-400",
  error: "bg-destructive/15 text-destructive",
  blue: "bg-blue-500/15 text-blue-700 dark:text-blue-400",
  amber: "bg-amber-500/15 text-amber-700 dark:text-amber-400",
};

const ROW_TONES = {
  add: "border-green-500 bg-green-500/10",
  del: "border-destructive bg-destructive/10",
  context: "border-transparent",
} as const;

function Hunk({ hunk }: { hunk: DiffHunk }) {
  return (
    <div data-diff-hunk="">
      <div className="bg-blue-500/10 px-2 py-0.5 text-blue-700 dark:text-blue-400">{hunk.header}</div>
      {hunk.lines.map((line, index) => (
        <Fragment key={index}>
          <div data-diff-line={line.kind} className={cn("flex border-l-2", ROW_TONES[line.kind])}>
            <span className="w-10 shrink-0 select-none pr-1 text-right text-muted-foreground">{line.oldLine ?? ""}</span>
            <span className="w-10 shrink-0 select-none pr-1 text-right text-muted-foreground">{line.newLine ?? ""}</span>
            <span className="w-4 shrink-0 select-none text-center">{diffLineSign(line.kind)}</span>
            <span className="min-w-0 flex-1 whitespace-pre-wrap break-all">{line.text}</span>
          </div>
          {line.noNewlineAtEnd && (
            <div data-diff-no-newline="" className="select-none border-l-2 border-transparent pl-24 text-muted-foreground">
              \ No newline at end of file
            </div>
          )}
        </Fragment>
      ))}
    </div>
  );
}

function Centred({ text }: { text: string }) {
  return <div className="flex flex-1 items-center justify-center p-6 text-sm text-muted-foreground">{text}</div>;
}

/** One file's changes on its staged or unstaged side. */
export function GitDiffView({ diff, loading, onBack }: { diff: FileDiff | null; loading: boolean; onBack: () => void }) {
  if (!diff) {
    return (
      <div className="flex h-full min-h-0 flex-col" data-git-diff="">
        <GitViewHeader onBack={onBack} title={loading ? "Loading…" : "Diff"} />
        <Centred text={loading ? "Loading diff…" : "Could not load this diff."} />
      </div>
    );
  }
  let body;
  if (diff.binary) body = <p className="p-3 text-sm text-muted-foreground">Binary file — contents not shown.</p>;
  else if (diff.hunks.length === 0) body = <p className="p-3 text-sm text-muted-foreground">No textual differences.</p>;
  else
    body = (
      <div className="font-mono text-xs">
        {diff.hunks.map((hunk, index) => (
          <Hunk key={index} hunk={hunk} />
        ))}
      </div>
    );
  return (
    <div className="flex h-full min-h-0 flex-col" data-git-diff="">
      <GitViewHeader onBack={onBack} title={diffTitle(diff.path)} subtitle={diffSideLabel(diff.staged)} />
      <div className="min-h-0 flex-1 overflow-auto p-3">
        <div className="overflow-hidden rounded-md border border-border">
          <div className="flex items-center gap-2 border-b border-border bg-muted/50 px-3 py-2">
            <FileText className="size-4 shrink-0" aria-hidden="true" />
            <span className="min-w-0 flex-1 truncate font-mono text-xs" title={diff.absolutePath}>
              {diff.absolutePath}
            </span>
            <span data-diff-badge="" className={cn("rounded px-1.5 py-0.5 text-[11px] font-semibold", BADGE_TONES[diffBadgeTone(diff.badge)])}>
              {diffBadgeLabel(diff.badge)}
            </span>
          </div>
          {body}
        </div>
      </div>
    </div>
  );
}
