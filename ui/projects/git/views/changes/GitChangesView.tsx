import { Plus, RefreshCw, Undo2 } from "lucide-react";
import { useMemo, type KeyboardEvent } from "react";
import { Button, Textarea } from "../../../../foundation/kit";
import { useAppDispatch, useAppSelector } from "../../../../foundation/store";
import { canCommitWithConflicts, countConflictedPaths } from "../../../sync";
import { commitGitChanges } from "../../actions/commit";
import { discardGitPaths, discardQuestion } from "../../actions/discard";
import { selectGitFileDiff } from "../../actions/fileDiff";
import { refreshGitStatus } from "../../actions/refreshStatus";
import { stageGitPaths } from "../../actions/stage";
import { unstageGitPaths } from "../../actions/unstage";
import { setGitCommitMessage } from "../../gitSlice";
import type { GitChangeEntry } from "../../statusRows";
import { commitCaption, conflictedFirst, isCommitShortcut } from "./changeRules";
import { GitChangeList } from "./GitChangeList";
import { GitConflictNotice } from "./GitConflictNotice";
import { GitSkippedNotice } from "./GitSkippedNotice";

const NO_CHANGES: GitChangeEntry[] = [];

/** The commit box and the staged and unstaged files of the bound repository. */
export function GitChangesView() {
  const dispatch = useAppDispatch();
  const changes = useAppSelector((state) => state.git.status?.changes ?? NO_CHANGES);
  const commitMessage = useAppSelector((state) => state.git.commitMessage);
  const selected = useAppSelector((state) => state.git.selectedDiff);
  const busy = useAppSelector((state) => state.git.busy);
  const noCommits = useAppSelector((state) => state.git.commits.length === 0);

  const { staged, unstaged, conflicts } = useMemo(
    () => ({
      staged: conflictedFirst(changes.filter((change) => change.staged)),
      unstaged: conflictedFirst(changes.filter((change) => !change.staged)),
      conflicts: countConflictedPaths(changes),
    }),
    [changes],
  );
  const readiness = canCommitWithConflicts({ message: commitMessage, stagedCount: staged.length, conflictedCount: conflicts, busy });
  const reason = readiness.ok ? null : readiness.reason;

  const commit = () => {
    if (readiness.ok) void dispatch(commitGitChanges());
  };
  const stageAll = () => void dispatch(stageGitPaths(unstaged.map((change) => change.path)));
  const discardAll = () => {
    if (unstaged.length === 0 || !window.confirm(discardQuestion(unstaged.length))) return;
    void dispatch(discardGitPaths(unstaged.map((change) => change.path)));
  };
  const onMessageKey = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (!isCommitShortcut(event)) return;
    event.preventDefault();
    commit();
  };
  const select = (entry: GitChangeEntry) => void dispatch(selectGitFileDiff({ path: entry.path, staged: entry.staged }));
  const stageOne = (path: string) => void dispatch(stageGitPaths([path]));
  const unstageOne = (path: string) => void dispatch(unstageGitPaths([path]));
  const listProps = { selectedPath: selected?.path ?? null, selectedStaged: selected?.staged ?? null, busy, onSelect: select };

  return (
    <div className="flex h-full min-h-0 flex-col" data-git-changes="">
      <GitConflictNotice />
      <GitSkippedNotice />
      <div className="flex flex-col gap-2 border-b border-border p-2">
        <Textarea
          aria-label="Commit message"
          placeholder={noCommits ? "First commit message (e.g. Initial commit)" : "Enter commit message..."}
          value={commitMessage}
          disabled={busy}
          rows={3}
          className="min-h-16 resize-none text-xs"
          onChange={(event) => dispatch(setGitCommitMessage(event.target.value))}
          onKeyDown={onMessageKey}
        />
        <Button size="sm" disabled={!readiness.ok} title={reason ?? "Commit (Ctrl/Cmd+Enter)"} onClick={commit}>
          {commitCaption(staged.length)}
        </Button>
        {reason ? <p className="text-xs text-muted-foreground">{reason}</p> : null}
        {unstaged.length > 0 && staged.length === 0 ? (
          <p className="text-xs text-muted-foreground">
            Tip: click{" "}
            <button type="button" className="font-medium text-primary underline-offset-2 hover:underline disabled:opacity-50" disabled={busy} onClick={stageAll}>
              Stage all
            </button>{" "}
            ({unstaged.length}), then commit.
          </p>
        ) : null}
      </div>
      <div className="min-h-0 flex-1 overflow-auto py-1">
        {staged.length === 0 && unstaged.length === 0 ? (
          <div className="flex flex-col items-center gap-2 p-4 text-center text-xs text-muted-foreground">
            <p className="font-medium text-foreground">Nothing to commit</p>
            <p>
              Edits auto-save into <code>korvane/</code> — or press Ctrl+S.
            </p>
            <Button size="sm" variant="outline" disabled={busy} onClick={() => void dispatch(refreshGitStatus())}>
              <RefreshCw className="size-3.5" />
              Refresh
            </Button>
          </div>
        ) : (
          <>
            <h3 className="px-2 py-1 text-xs font-semibold text-muted-foreground">Staged ({staged.length})</h3>
            <GitChangeList entries={staged} mode="staged" onUnstage={unstageOne} {...listProps} />
            <div className="mt-1 flex items-center gap-1 px-2 py-1">
              <h3 className="flex-1 text-xs font-semibold text-muted-foreground">Changes ({unstaged.length})</h3>
              <button
                type="button"
                aria-label="Discard all unstaged"
                title="Discard all unstaged"
                disabled={busy || unstaged.length === 0}
                className="flex size-6 items-center justify-center rounded hover:bg-accent disabled:opacity-50"
                onClick={discardAll}
              >
                <Undo2 className="size-3.5" />
              </button>
              <button
                type="button"
                aria-label="Stage all"
                title={`Stage all (${unstaged.length})`}
                disabled={busy || unstaged.length === 0}
                className="flex size-6 items-center justify-center rounded hover:bg-accent disabled:opacity-50"
                onClick={stageAll}
              >
                <Plus className="size-3.5" />
              </button>
            </div>
            <GitChangeList entries={unstaged} mode="unstaged" onStage={stageOne} {...listProps} />
          </>
        )}
      </div>
    </div>
  );
}
