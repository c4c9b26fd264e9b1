import { FolderOpen, GitBranch, History, RefreshCw, Earth } from "lucide-react";
import { useState, type ReactNode } from "react";
import { Button, cn } from "../../../../foundation/kit";
import { refreshFilesystemCollections } from "../../../sync";
import { useAppDispatch, useAppSelector, warnOnFailure } from "../../../../foundation/store";
import { clearGitFileDiff } from "../../actions/fileDiff";
import { initGitRepo } from "../../actions/init";
import { refreshGitStatus } from "../../actions/refreshStatus";
import { setGitSuccess, setGitView, type GitView } from "../../gitSlice";
import { redactUserinfo } from "../../remoteUrl";
import { GitBranchMenu } from "../branchMenu/GitBranchMenu";
import { GitChangesView } from "../changes/GitChangesView";
import { GitConflictBar } from "../conflicts/GitConflictBar";
import { GitDiffView } from "../diff/GitDiffView";
import { GitHistoryView } from "../history/GitHistoryView";
import { AddRemoteDialog } from "../overview/AddRemoteDialog";
import { GitOverviewView } from "../overview/GitOverviewView";
import { ConnectRemoteView } from "../setup/ConnectRemoteView";
import { GitInitOffer } from "../setup/GitInitOffer";
import { GitRemotesList } from "../setup/GitRemotesList";
import { GitSyncView } from "../setup/GitSyncView";
import { GitMessageBar } from "./GitMessageBar";
import { GIT_SECTIONS, gitPanelPage, syncLinkCounters } from "./panelPage";
import { useRefreshCycle, useSuccessExpiry } from "./usePanelTimers";

const SECTION_ICONS = { commits: History, remotes: Earth, sync: RefreshCw } as const;

function OpenProjectPage({ onOpenProject }: { onOpenProject(): void }) {
  const busy = useAppSelector((state) => state.git.busy);
  const lastError = useAppSelector((state) => state.git.lastError);
  return (
    <div className="flex h-full flex-col items-center justify-center gap-3 p-6 text-center" data-git-page="openProject">
      <FolderOpen className="size-8 text-muted-foreground" />
      <h2 className="text-base font-semibold">Open a project</h2>
      <p className="max-w-md text-sm text-muted-foreground">
        Choose a folder to use as a Korvane git-native project. A <code>korvane/</code> workspace will be created if missing.
      </p>
      <Button size="sm" disabled={busy} onClick={onOpenProject}>
        Open Project…
      </Button>
      {lastError && <p className="max-w-md text-sm text-destructive">{redactUserinfo(lastError)}</p>}
    </div>
  );
}

function SideLink({ active, onClick, children }: { active: boolean; onClick: () => void; children: ReactNode }) {
  return (
    <button
      type="button"
      aria-current={active ? "page" : undefined}
      className={cn("flex w-full items-center gap-2 rounded px-2 py-1 text-left text-sm hover:bg-accent", active && "bg-accent font-medium")}
      onClick={onClick}
    >
      {children}
    </button>
  );
}

function SideColumn({ hasRepository, hasRemote }: { hasRepository: boolean; hasRemote: boolean }) {
  const dispatch = useAppDispatch();
  const workspaceName = useAppSelector((state) => state.git.workspaceName);
  const status = useAppSelector((state) => state.git.status);
  const view = useAppSelector((state) => state.git.view);
  const noCommitsYet = useAppSelector((state) => state.git.commits.length === 0);
  const changeCount = status?.changes.length ?? 0;
  const counters = syncLinkCounters(hasRemote, status?.ahead ?? 0, status?.behind ?? 0);
  const choose = (id: GitView) => dispatch(setGitView(id));
  return (
    <aside className="flex w-64 shrink-0 flex-col border-r border-border" data-git-side>
      <div className="flex items-start gap-2 border-b border-border px-3 py-2">
        <GitBranch className="mt-0.5 size-4 shrink-0 text-muted-foreground" />
        <div className="min-w-0">
          <div className="truncate text-sm font-semibold">{workspaceName ?? "Project"}</div>
          {status?.branch && (
            <div className="truncate text-xs text-muted-foreground" data-git-head-branch>
              {status.branch}
              {noCommitsYet && " · unborn"}
            </div>
          )}
        </div>
      </div>
      {hasRepository ? (
        <>
          <div className="p-2">
            <SideLink
              active={view === "changes"}
              onClick={() => {
                dispatch(setGitView("changes"));
                void dispatch(clearGitFileDiff());
              }}
            >
              Changes
              {changeCount > 0 && <span className="ml-auto text-xs text-muted-foreground">{changeCount}</span>}
            </SideLink>
          </div>
          <div className="min-h-0 flex-1 overflow-auto">
            <GitChangesView />
          </div>
          <nav className="flex flex-col gap-0.5 border-t border-border p-2" aria-label="Links">
            <div className="px-2 pb-1 text-[11px] font-medium uppercase text-muted-foreground">Links</div>
            {GIT_SECTIONS.map((section) => {
              const Icon = SECTION_ICONS[section.id];
              return (
                <SideLink key={section.id} active={view === section.id} onClick={() => choose(section.id)}>
                  <Icon className="size-4 text-muted-foreground" />
                  {section.label}
                  {section.id === "sync" && counters && <span className="ml-auto font-mono text-xs" data-sync-counters>{counters}</span>}
                </SideLink>
              );
            })}
            <GitBranchMenu variant="default" className="mt-2" />
          </nav>
        </>
      ) : (
        <p className="p-3 text-sm text-muted-foreground">Initialize Git to manage changes</p>
      )}
    </aside>
  );
}

/** The git tab; opening a project binds the window, which stands above git, so the layout hands that in. */
export function GitPanel({ onOpenProject }: { onOpenProject(): void }) {
  const dispatch = useAppDispatch();
  const projectPath = useAppSelector((state) => state.git.projectPath);
  const status = useAppSelector((state) => state.git.status);
  const view = useAppSelector((state) => state.git.view);
  const selectedDiff = useAppSelector((state) => state.git.selectedDiff);
  const activeDiff = useAppSelector((state) => state.git.activeDiff);
  const diffLoading = useAppSelector((state) => state.git.diffLoading);
  const busy = useAppSelector((state) => state.git.busy);
  const lastSuccess = useAppSelector((state) => state.git.lastSuccess);
  const noCommitsYet = useAppSelector((state) => state.git.commits.length === 0);
  const showsProjectFiles = useAppSelector((state) => state.collections.sourceMode === "filesystem");
  const [addRemoteOpen, setAddRemoteOpen] = useState(false);

  useRefreshCycle({
    projectPath,
    showsProjectFiles,
    busy,
    refresh: () => void dispatch(refreshGitStatus()).then(warnOnFailure),
    // A failure leaves the tree as it was; the panel shows nothing of it.
    loadProjectFiles: () => void dispatch(refreshFilesystemCollections()),
  });
  useSuccessExpiry(lastSuccess, () => dispatch(setGitSuccess(null)));

  const hasRepository = status?.enabled === true;
  const hasRemote = status?.hasRemote === true;
  const page = gitPanelPage({ projectPath, hasRepository, hasRemote, view, hasSelectedDiff: selectedDiff !== null });
  if (page === "openProject") return <OpenProjectPage onOpenProject={onOpenProject} />;

  const openAddRemote = () => setAddRemoteOpen(true);
  const conflicted = selectedDiff !== null && (status?.changes ?? []).some((change) => change.path === selectedDiff.path && change.status === "conflicted");
  let main: ReactNode;
  switch (page) {
    case "init":
      main = <GitInitOffer busy={busy} onInit={() => void dispatch(initGitRepo()).then(warnOnFailure)} />;
      break;
    case "diff":
      main = (
        <div className="flex h-full min-h-0 flex-col">
          {conflicted && <GitConflictBar path={selectedDiff.path} />}
          <div className="min-h-0 flex-1">
            <GitDiffView diff={activeDiff} loading={diffLoading} onBack={() => void dispatch(clearGitFileDiff())} />
          </div>
        </div>
      );
      break;
    case "commits":
      main = <GitHistoryView />;
      break;
    case "remotes":
      main = <GitRemotesList onAddRemote={openAddRemote} />;
      break;
    case "sync":
      main = <GitSyncView />;
      break;
    case "connectRemote":
      main = <ConnectRemoteView onAddRemote={openAddRemote} needsFirstCommit={noCommitsYet} />;
      break;
    default:
      main = <GitOverviewView onAddRemote={openAddRemote} />;
  }
  return (
    <div className="flex h-full min-h-0" data-git-panel data-git-page={page}>
      <SideColumn hasRepository={hasRepository} hasRemote={hasRemote} />
      <main className="flex min-h-0 min-w-0 flex-1 flex-col">
        <GitMessageBar />
        <div className="min-h-0 flex-1">{main}</div>
      </main>
      <AddRemoteDialog open={addRemoteOpen} onOpenChange={setAddRemoteOpen} />
    </div>
  );
}
