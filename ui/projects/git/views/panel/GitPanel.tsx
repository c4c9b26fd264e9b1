import { GitBranch, X } from "lucide-react";
import { useEffect } from "react";
import { Button, cn } from "../../../../foundation/kit";
import { setGitError, useAppDispatch, useAppSelector } from "../../../../foundation/store";
import { clearGitFileDiff } from "../../actions/fileDiff";
import { refreshGitStatus } from "../../actions/refreshStatus";
import { setGitSuccess, setGitView } from "../../gitSlice";
import { GitChangesView } from "../changes/GitChangesView";
import { GitConflictBar } from "../conflicts/GitConflictBar";
import { GitDiffView } from "../diff/GitDiffView";
import { GitHistoryView } from "../history/GitHistoryView";

function MessageBar() {
  const dispatch = useAppDispatch();
  const error = useAppSelector((state) => state.git.lastError);
  const success = useAppSelector((state) => state.git.lastSuccess);
  const text = error ?? success;
  if (!text) return null;
  return (
    <div role="status" className={cn("flex items-center gap-2 border-b px-4 py-2 text-sm", error ? "bg-destructive/10 text-destructive" : "bg-green-500/10 text-green-700")}>
      <span className="min-w-0 flex-1">{text}</span>
      <button
        type="button"
        aria-label="Dismiss"
        onClick={() => {
          dispatch(setGitError(null));
          dispatch(setGitSuccess(null));
        }}
      >
        <X className="size-4" />
      </button>
    </div>
  );
}

function MainArea() {
  const dispatch = useAppDispatch();
  const git = useAppSelector((state) => state.git);
  if (!git.status?.enabled) return null;
  if (git.selectedDiff && git.view === "changes") {
    const path = git.selectedDiff.path;
    const conflicted = git.status.changes.some((change) => change.path === path && change.status === "conflicted");
    return (
      <div className="flex h-full min-h-0 flex-col">
        {conflicted ? <GitConflictBar path={path} /> : null}
        <div className="min-h-0 flex-1">
          <GitDiffView diff={git.activeDiff} loading={git.diffLoading} onBack={() => void dispatch(clearGitFileDiff())} />
        </div>
      </div>
    );
  }
  if (git.view === "commits") return <GitHistoryView />;
  return null;
}

/** The git tab: the changes beside the main area. */
export function GitPanel() {
  const dispatch = useAppDispatch();
  const projectPath = useAppSelector((state) => state.git.projectPath);
  const workspaceName = useAppSelector((state) => state.git.workspaceName);
  const view = useAppSelector((state) => state.git.view);
  const hasRepository = useAppSelector((state) => state.git.status?.enabled === true);
  const changeCount = useAppSelector((state) => state.git.status?.changes.length ?? 0);

  useEffect(() => {
    if (projectPath) void dispatch(refreshGitStatus());
  }, [dispatch, projectPath]);

  if (!projectPath) return <div className="p-6 text-sm">Open a project</div>;
  return (
    <div className="flex h-full min-h-0" data-git-panel="">
      <aside className="flex w-72 shrink-0 flex-col border-r border-border">
        <div className="flex items-center gap-2 border-b border-border px-3 py-2 text-sm font-semibold">
          <GitBranch className="size-4" />
          {workspaceName ?? "Project"}
        </div>
        {hasRepository ? (
          <>
            <Button
              variant={view === "changes" ? "secondary" : "ghost"}
              size="sm"
              className="m-2 justify-start"
              onClick={() => {
                dispatch(setGitView("changes"));
                void dispatch(clearGitFileDiff());
              }}
            >
              Changes{changeCount > 0 ? ` ${changeCount}` : ""}
            </Button>
            <div className="min-h-0 flex-1">
              <GitChangesView />
            </div>
            <nav className="border-t border-border p-2">
              <h3 className="px-1 text-xs font-semibold text-muted-foreground">Links</h3>
              <Button variant={view === "commits" ? "secondary" : "ghost"} size="sm" className="w-full justify-start" onClick={() => dispatch(setGitView("commits"))}>
                Commits
              </Button>
            </nav>
          </>
        ) : (
          <p className="p-3 text-xs text-muted-foreground">Initialize Git to manage changes</p>
        )}
      </aside>
      <main className="flex min-w-0 flex-1 flex-col">
        <MessageBar />
        <div className="min-h-0 flex-1">
          <MainArea />
        </div>
      </main>
    </div>
  );
}
