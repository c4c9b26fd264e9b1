import { Check, ChevronDown, ExternalLink, FolderPlus, Layers, Pencil, Trash2 } from "lucide-react";
import { useState } from "react";
import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuSeparator, DropdownMenuTrigger } from "../../foundation/kit";
import { useAppDispatch, useAppSelector, warnOnFailure } from "../../foundation/store";
import { createWorkspace, deleteWorkspace, renameWorkspace, switchWorkspace } from "../../projects/binding";
import { countWorkspaceContents, selectActiveWorkspace } from "../../foundation/workspaces";
import { DeleteWorkspaceDialog, WorkspaceNameDialog } from "./WorkspaceDialogs";
import { openWorkspaceWindow } from "./openWorkspaceWindow";

export function WorkspaceSwitcher() {
  const dispatch = useAppDispatch();
  const workspaces = useAppSelector((state) => state.workspaces.workspaces);
  const switching = useAppSelector((state) => state.workspaces.switching);
  const active = useAppSelector(selectActiveWorkspace);
  const [newOpen, setNewOpen] = useState(false);
  const [renameOpen, setRenameOpen] = useState(false);
  const [deleteOpen, setDeleteOpen] = useState(false);
  const [subjectId, setSubjectId] = useState<string | null>(null);
  const [counts, setCounts] = useState({ collections: 0, environments: 0 });
  const subject = workspaces.find((workspace) => workspace.id === subjectId);

  const startDelete = async () => {
    if (!active) return;
    setSubjectId(active.id);
    try {
      setCounts(await countWorkspaceContents(active.id));
    } catch {
      setCounts({ collections: 0, environments: 0 });
    }
    setDeleteOpen(true);
  };

  return (
    <>
      <DropdownMenu>
        <DropdownMenuTrigger
          disabled={switching}
          title={active?.name ? `Workspace: ${active.name}` : "Workspaces"}
          className="flex h-6 max-w-[180px] items-center gap-1.5 rounded-md px-2 text-xs hover:bg-accent disabled:opacity-50"
        >
          <Layers className="size-3.5 shrink-0" />
          <span className="truncate">{active?.name ?? "Workspace"}</span>
          <ChevronDown className="size-3 shrink-0 opacity-60" />
        </DropdownMenuTrigger>
        <DropdownMenuContent align="start" side="bottom" className="min-w-[220px]">
          <div className="px-2 py-1.5 text-xs font-semibold text-muted-foreground">Workspaces</div>
          {workspaces.map((workspace) => (
            <DropdownMenuItem key={workspace.id} onSelect={() => void dispatch(switchWorkspace(workspace.id)).then(warnOnFailure)}>
              <Layers />
              <span className="flex-1 truncate">{workspace.name}</span>
              {workspace.id === active?.id && <Check aria-label="Active workspace" />}
            </DropdownMenuItem>
          ))}
          <DropdownMenuSeparator />
          <DropdownMenuItem onSelect={() => setNewOpen(true)}>
            <FolderPlus />
            New Workspace
          </DropdownMenuItem>
          {active && (
            <>
              <DropdownMenuItem
                onSelect={() => {
                  setSubjectId(active.id);
                  setRenameOpen(true);
                }}
              >
                <Pencil />
                Rename…
              </DropdownMenuItem>
              <DropdownMenuItem onSelect={() => void openWorkspaceWindow(active.id).catch(() => {})}>
                <ExternalLink />
                Open in New Window
              </DropdownMenuItem>
              <DropdownMenuItem disabled={workspaces.length <= 1} className="text-destructive" onSelect={() => void startDelete()}>
                <Trash2 />
                Delete…
              </DropdownMenuItem>
            </>
          )}
        </DropdownMenuContent>
      </DropdownMenu>

      <WorkspaceNameDialog
        open={newOpen}
        onOpenChange={setNewOpen}
        title="New Workspace"
        description="Collections and environments in this workspace stay isolated."
        confirmLabel="Create"
        onSubmit={(name) => dispatch(createWorkspace(name)).unwrap()}
      />
      <WorkspaceNameDialog
        // A fresh dialog per subject, so its initial name follows the subject.
        key={subjectId ?? ""}
        open={renameOpen}
        onOpenChange={setRenameOpen}
        title="Rename Workspace"
        confirmLabel="Rename"
        initialName={subject?.name ?? ""}
        onSubmit={async (name) => {
          if (subject) await dispatch(renameWorkspace({ id: subject.id, name })).unwrap();
        }}
      />
      <DeleteWorkspaceDialog
        open={deleteOpen}
        onOpenChange={setDeleteOpen}
        workspaceName={subject?.name ?? ""}
        collections={counts.collections}
        environments={counts.environments}
        onConfirm={async () => {
          if (subject) await dispatch(deleteWorkspace(subject.id)).unwrap();
        }}
      />
    </>
  );
}
