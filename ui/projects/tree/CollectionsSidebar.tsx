import { Box, Download, EllipsisVertical, GitBranch, Plus, Search, X } from "lucide-react";
import { memo, useEffect, useRef, useState } from "react";
import { openImportDialog } from "../../foundation/collections";
import {
  Button,
  Dialog,
  DialogContent,
  DialogFooter,
  DialogHeader,
  DialogTitle,
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuSeparator,
  DropdownMenuTrigger,
  Input,
} from "../../foundation/kit";
import { openProject } from "../binding";
import { closeFilesystemProject, createCollection, refreshFilesystemCollections } from "../sync";
import { useAppDispatch, useAppSelector, warnOnFailure } from "../../foundation/store";
import type { CollectionTreeActions } from "./treeActions";
import { NEW_COLLECTION_NAME, nameOrDefault } from "./newRequestDraft";

export interface CollectionsSidebarProps {
  searchText: string;
  onSearchChange(text: string): void;
  searchShown: boolean;
  onToggleSearch(): void;
  selectedCollectionId: string | null;
  actions: CollectionTreeActions;
  /** A picked file that cannot be imported: too large, or unreadable. */
  onImportRefused(message: string): void;
}

function HeaderButton({ title, onClick, children }: { title: string; onClick?: () => void; children: React.ReactNode }) {
  return (
    <Button type="button" variant="ghost" size="icon" className="size-7" title={title} aria-label={title} onClick={onClick}>
      {children}
    </Button>
  );
}

export function CollectionsSidebar({
  searchText,
  onSearchChange,
  searchShown,
  onToggleSearch,
  selectedCollectionId,
  actions,
  onImportRefused,
}: CollectionsSidebarProps) {
  const searchField = useRef<HTMLInputElement>(null);

  useEffect(() => {
    if (searchShown) searchField.current?.focus();
  }, [searchShown]);

  // A keystroke re-renders only the field: the header and its menus are memoised.
  return (
    <div className="border-b border-border">
      <SidebarHeader onToggleSearch={onToggleSearch} selectedCollectionId={selectedCollectionId} actions={actions} onImportRefused={onImportRefused} />
      {searchShown && (
        <div className="px-2 pb-2">
          <Input
            ref={searchField}
            value={searchText}
            placeholder="Search… or method:QUERY"
            aria-label="Search requests"
            onChange={(event) => onSearchChange(event.target.value)}
          />
        </div>
      )}
    </div>
  );
}

const SidebarHeader = memo(function SidebarHeader({
  onToggleSearch,
  selectedCollectionId,
  actions,
  onImportRefused,
}: Pick<CollectionsSidebarProps, "onToggleSearch" | "selectedCollectionId" | "actions" | "onImportRefused">) {
  const dispatch = useAppDispatch();
  const projectMode = useAppSelector((state) => state.collections.sourceMode === "filesystem");
  const projectName = useAppSelector((state) => state.collections.filesystemProjectName);
  const [createOpen, setCreateOpen] = useState(false);
  const [createName, setCreateName] = useState("");

  const importCollection = async () => {
    const picked = await dispatch(openImportDialog());
    if (openImportDialog.fulfilled.match(picked)) {
      if (picked.payload) actions.openImportDialog(picked.payload);
    } else onImportRefused(typeof picked.payload === "string" && picked.payload !== "" ? picked.payload : (picked.error.message ?? "The file cannot be read."));
  };

  const create = () => {
    void dispatch(createCollection(nameOrDefault(createName, NEW_COLLECTION_NAME))).then(warnOnFailure);
    setCreateName("");
    setCreateOpen(false);
  };

  return (
    <>
      <div className="flex items-center gap-1 px-2 py-1.5">
        <Box className="size-4 shrink-0 text-muted-foreground" />
        <div className="min-w-0 flex-1">
          <div className="truncate text-sm font-semibold">{projectMode ? projectName || "Project" : "Collections"}</div>
          {projectMode && <div className="truncate text-[10px] text-muted-foreground">Git project · korvane/</div>}
        </div>
        {projectMode && (
          <HeaderButton title="Close git project (return to local)" onClick={() => void dispatch(closeFilesystemProject()).then(warnOnFailure)}>
            <X className="size-4" />
          </HeaderButton>
        )}
        <HeaderButton title="Open Git UI" onClick={actions.openGitUi}>
          <GitBranch className="size-4" />
        </HeaderButton>
        <HeaderButton title="Search requests" onClick={onToggleSearch}>
          <Search className="size-4" />
        </HeaderButton>
        <DropdownMenu>
          <DropdownMenuTrigger asChild>
            <Button type="button" variant="ghost" size="icon" className="size-7" title="Add" aria-label="Add">
              <Plus className="size-4" />
            </Button>
          </DropdownMenuTrigger>
          <DropdownMenuContent align="end">
            <DropdownMenuItem onSelect={() => setCreateOpen(true)}>Create collection</DropdownMenuItem>
            <DropdownMenuItem onSelect={() => void importCollection()}>Import collection</DropdownMenuItem>
            <DropdownMenuItem onSelect={() => actions.openImportDialog(null)}>Import from file…</DropdownMenuItem>
            {actions.openScanner && <DropdownMenuItem onSelect={actions.openScanner}>Scan backend project</DropdownMenuItem>}
            <DropdownMenuSeparator />
            <DropdownMenuItem onSelect={() => void dispatch(openProject()).then(warnOnFailure)}>Open Git project…</DropdownMenuItem>
            <DropdownMenuItem onSelect={actions.openGitUi}>Git UI</DropdownMenuItem>
            {projectMode && <DropdownMenuItem onSelect={() => void dispatch(refreshFilesystemCollections()).then(warnOnFailure)}>Refresh from disk</DropdownMenuItem>}
          </DropdownMenuContent>
        </DropdownMenu>
        <DropdownMenu>
          <DropdownMenuTrigger asChild>
            <Button type="button" variant="ghost" size="icon" className="size-7" title="More" aria-label="More">
              <EllipsisVertical className="size-4" />
            </Button>
          </DropdownMenuTrigger>
          <DropdownMenuContent align="end">
            <DropdownMenuItem onSelect={() => setCreateOpen(true)}>New collection</DropdownMenuItem>
            <DropdownMenuItem onSelect={() => void importCollection()}>Import</DropdownMenuItem>
            <DropdownMenuItem
              disabled={selectedCollectionId === null}
              onSelect={() => selectedCollectionId !== null && actions.openExportDialog(selectedCollectionId)}
            >
              <Download />
              Export
            </DropdownMenuItem>
          </DropdownMenuContent>
        </DropdownMenu>
      </div>
      <Dialog open={createOpen} onOpenChange={setCreateOpen}>
        <DialogContent>
          <DialogHeader>
            <DialogTitle>Create collection</DialogTitle>
          </DialogHeader>
          <Input
            autoFocus
            value={createName}
            placeholder="Collection name"
            onChange={(event) => setCreateName(event.target.value)}
            onKeyDown={(event) => {
              if (event.key === "Enter") {
                event.preventDefault();
                create();
              }
            }}
          />
          <DialogFooter>
            <Button type="button" variant="outline" onClick={() => setCreateOpen(false)}>
              Cancel
            </Button>
            <Button type="button" onClick={create}>
              Create
            </Button>
          </DialogFooter>
        </DialogContent>
      </Dialog>
    </>
  );
});
