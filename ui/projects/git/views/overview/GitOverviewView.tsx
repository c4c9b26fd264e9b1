import { GitBranch } from "lucide-react";
import { Button } from "../../../../foundation/kit";
import { useAppDispatch, useAppSelector, warnOnFailure } from "../../../../foundation/store";
import { refreshGitStatus } from "../../actions/refreshStatus";
import { stageGitPaths } from "../../actions/stage";
import { setGitView } from "../../gitSlice";
import { files, overviewSteps, type OverviewStep } from "./overviewSteps";

const NO_CHANGES: never[] = [];

export function GitOverviewView({ onAddRemote }: { onAddRemote: () => void }) {
  const dispatch = useAppDispatch();
  const status = useAppSelector((state) => state.git.status);
  const noCommitsYet = useAppSelector((state) => state.git.commits.length === 0);
  const busy = useAppSelector((state) => state.git.busy);
  const changes = status?.changes ?? NO_CHANGES;
  const steps = overviewSteps({ changes, hasRemote: status?.hasRemote ?? false, noCommitsYet });

  const step = (entry: OverviewStep) => {
    switch (entry.kind) {
      case "stageAll":
        return (
          <Button key="stageAll" size="sm" disabled={busy} onClick={() => void dispatch(stageGitPaths(entry.paths)).then(warnOnFailure)}>
            {entry.label}
          </Button>
        );
      case "commitNext":
        return (
          <p key="commitNext" className="text-sm">
            {files(entry.staged)} staged — enter a commit message in the sidebar and click <em>Commit Changes</em>.
          </p>
        );
      case "saveFirst":
        return (
          <p key="saveFirst" className="text-sm text-muted-foreground">
            Save requests (Ctrl+S) so they appear under <code>korvane/</code>, then stage and commit.
          </p>
        );
      case "connectRemote":
        return (
          <div key="connectRemote" className="flex flex-col items-center gap-2 rounded-md border border-border p-3" data-connect-remote-box>
            <div className="text-sm font-medium">Connect a remote (optional)</div>
            <p className="text-xs text-muted-foreground">Add an existing GitHub/GitLab URL to push and pull this project.</p>
            <Button size="sm" variant="outline" onClick={onAddRemote}>
              Add Remote
            </Button>
          </div>
        );
      case "openSync":
        return (
          <Button key="openSync" size="sm" variant="outline" onClick={() => dispatch(setGitView("sync"))}>
            Open Sync (fetch / pull / push)
          </Button>
        );
      case "refresh":
        return (
          <Button key="refresh" size="sm" variant="ghost" disabled={busy} onClick={() => void dispatch(refreshGitStatus()).then(warnOnFailure)}>
            Refresh status
          </Button>
        );
    }
  };

  return (
    <div className="flex h-full flex-col items-center justify-center gap-3 overflow-auto p-6 text-center" data-git-overview>
      <GitBranch className="size-8 text-muted-foreground" />
      <h2 className="text-base font-semibold">
        {status?.branch ?? "main"}
        {noCommitsYet && <span className="ml-2 text-xs font-normal text-muted-foreground">(no commits yet)</span>}
      </h2>
      <p className="max-w-md text-sm text-muted-foreground">
        {changes.length === 0 ? "Working tree clean. Select a changed file in the sidebar to view its diff." : "Select a file in the sidebar to view its diff, or follow the next step below."}
      </p>
      {steps.map(step)}
    </div>
  );
}
