import { Earth } from "lucide-react";
import { useEffect, useRef } from "react";
import { cn } from "../../foundation/kit";
import { useStore } from "react-redux";
import { useAppDispatch, useAppSelector, warnOnFailure, type RootState } from "../../foundation/store";
import { requestGitStatusRefresh, requestGitUiTab, setGitView } from "../../projects/git";
import { Deferred, LazyGitBranchMenu } from "../layout/lazyViews";
import { pickPrimaryRemote, shortRemoteUrl } from "./remotes";

export const GIT_STATUS_INTERVAL_MS = 20_000;

export function GitRemoteIndicator() {
  const dispatch = useAppDispatch();
  const store = useStore<RootState>();
  const sourceMode = useAppSelector((state) => state.collections.sourceMode);
  const projectPath = useAppSelector((state) => state.git.projectPath);
  const status = useAppSelector((state) => state.git.status);
  const remotes = useAppSelector((state) => state.git.remotes);
  const showing = sourceMode === "filesystem" && !!projectPath && status?.enabled === true;
  const storeRef = useRef(store);
  storeRef.current = store;

  useEffect(() => {
    if (!showing) return;
    void dispatch(requestGitStatusRefresh()).then(warnOnFailure);
    const timer = setInterval(() => {
      // Read at the tick, so a long git operation suppresses the ticks inside it.
      if (storeRef.current.getState().git.busy) return;
      void dispatch(requestGitStatusRefresh()).then(warnOnFailure);
    }, GIT_STATUS_INTERVAL_MS);
    return () => clearInterval(timer);
  }, [showing, projectPath, dispatch]);

  if (!showing) return null;
  const remote = pickPrimaryRemote(status?.remotes && status.remotes.length > 0 ? status.remotes : remotes);
  const short = remote ? shortRemoteUrl(remote.url) : "";
  return (
    <>
      <span className="mx-0.5 hidden h-3 w-px bg-border sm:block" />
      <Deferred>
        <LazyGitBranchMenu variant="compact" />
      </Deferred>
      {remote && short && (
        <button
          type="button"
          title={`${remote.name}: ${remote.url}\nOpen Remotes in Git UI`}
          onClick={() =>
            void dispatch(requestGitUiTab())
              .then(warnOnFailure)
              .then(() => dispatch(setGitView("remotes")))
          }
          className="flex h-4 max-w-[220px] items-center gap-1 rounded-sm px-1.5 hover:bg-accent/60"
        >
          <Earth className="size-2.5 shrink-0" />
          <span className="opacity-60">{remote.name}</span>
          <span className="truncate">{short}</span>
        </button>
      )}
    </>
  );
}

export function FilesystemSaveStatus() {
  const sourceMode = useAppSelector((state) => state.collections.sourceMode);
  const autoSave = useAppSelector((state) => state.filesystemSync.autoSave);
  const watcherError = useAppSelector((state) => state.filesystemSync.watcherError);
  const reloadError = useAppSelector((state) => state.filesystemSync.reloadError);
  if (sourceMode !== "filesystem") return null;
  let shown: { text: string; title: string; destructive: boolean } | null = null;
  if (watcherError) shown = { text: "Watch err", title: watcherError, destructive: true };
  // The tree shows an older state of the folder until a read succeeds.
  else if (reloadError) shown = { text: "Reload failed", title: reloadError, destructive: true };
  else if (autoSave.kind === "pending" || autoSave.kind === "saving") shown = { text: "Saving…", title: "Auto-saving request to disk", destructive: false };
  else if (autoSave.kind === "saved") shown = { text: "Saved", title: "Request saved to korvane/", destructive: false };
  else if (autoSave.kind === "error") shown = { text: "Save failed", title: autoSave.message, destructive: true };
  if (!shown) return null;
  return (
    <span title={shown.title} className={cn("px-1.5", shown.destructive ? "text-destructive" : "text-muted-foreground")}>
      {shown.text}
    </span>
  );
}
