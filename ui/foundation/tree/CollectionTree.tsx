import {
  DndContext,
  DragOverlay,
  PointerSensor,
  useDroppable,
  useSensor,
  useSensors,
  type DragEndEvent,
  type DragOverEvent,
  type DragStartEvent,
} from "@dnd-kit/core";
import { Folder } from "lucide-react";
import { useCallback, useEffect, useMemo, useState, type DragEvent as ReactDragEvent, type ReactNode } from "react";
import {
  createFolder,
  deleteFolder,
  deleteRequestFromDb,
  duplicateRequestInDb,
  renameFolder,
  renameRequest,
  reorderFolder,
  reorderRequest,
  saveRequestToDb,
  setSearchQuery,
  setSelectedFolder,
  MAX_IMPORT_FILE_BYTES,
  tooLargeFileMessage,
} from "../collections";
import { cn } from "../kit";
import type { FolderRecord, RequestRecord } from "../model";
import { openRequest, useAppDispatch, useAppSelector } from "../store";
import { CollectionsSidebar } from "./CollectionsSidebar";
import { dropOutcome, parseDraggableId, parseDropId, ROOT_DROP_ID, treeCollisionDetection, type TreeItemRef } from "./dropTargets";
import { collectionTreeActionsNotYetWired, type CollectionTreeActions } from "./neighbourActions";
import { NEW_FOLDER_NAME, newRequestDraftIn } from "./newRequestDraft";
import { RequestSearchResults } from "./RequestSearchResults";
import { focusRenameField, FolderRow, RequestRow, type RenameState } from "./TreeRows";
import { findCollectionId, indexTree, visibleTreeRows } from "./treeModel";
import { VirtualList } from "./VirtualList";

/** Above this many requests the flat list replaces the tree. */
export const TREE_REQUEST_LIMIT = 200;
export const DRAG_ACTIVATION_DISTANCE = 6;
export const TREE_ROW_HEIGHT = 28;
export const EMPTY_TREE = "No collections yet. Click + to create, or open a Git project.";
export const DRAG_HINT = "Drop on a folder name to move inside · on a row edge to reorder · empty space for root";
// A dropped file is read whole into the page, so the same cap as for picked files applies.
export { MAX_IMPORT_FILE_BYTES, tooLargeFileMessage };

function TreeRootDropZone({ dragging, children, onFileDrop }: { dragging: boolean; children: ReactNode; onFileDrop(file: File): void }) {
  const drop = useDroppable({ id: ROOT_DROP_ID });
  const hasFiles = (event: ReactDragEvent) => Array.from(event.dataTransfer.types).includes("Files");
  return (
    <div
      ref={drop.setNodeRef}
      data-tree-root=""
      className={cn("relative min-h-0 flex-1 overflow-auto", dragging && drop.isOver && "bg-primary/5 outline-1 -outline-offset-2 outline-dashed outline-primary")}
      onDragOver={(event) => {
        if (hasFiles(event)) event.preventDefault();
      }}
      onDrop={(event) => {
        const file = event.dataTransfer.files[0];
        if (!file) return;
        event.preventDefault();
        onFileDrop(file);
      }}
    >
      {children}
    </div>
  );
}

export function CollectionTree({ actions = collectionTreeActionsNotYetWired }: { actions?: CollectionTreeActions }) {
  const dispatch = useAppDispatch();
  const folders = useAppSelector((state) => state.collections.folders);
  const requests = useAppSelector((state) => state.collections.requests);
  const selectedFolderId = useAppSelector((state) => state.collections.selectedFolderId);
  const searchQuery = useAppSelector((state) => state.collections.searchQuery);
  const treeCollapseKey = useAppSelector((state) => state.collections.treeCollapseKey);
  const activeRequestId = useAppSelector((state) => state.tabs.tabs.find((tab) => tab.id === state.tabs.activeTabId)?.requestId ?? null);

  const [openFolders, setOpenFolders] = useState<Record<string, boolean>>({});
  const [rename, setRename] = useState<RenameState | null>(null);
  const [dragged, setDragged] = useState<TreeItemRef | null>(null);
  const [overRoot, setOverRoot] = useState(false);
  const [searchShown, setSearchShown] = useState(false);
  const [dropError, setDropError] = useState<string | null>(null);

  useEffect(() => {
    if (treeCollapseKey !== 0) setOpenFolders({});
  }, [treeCollapseKey]);

  const sensors = useSensors(useSensor(PointerSensor, { activationConstraint: { distance: DRAG_ACTIVATION_DISTANCE } }));
  const index = useMemo(() => indexTree(folders, requests), [folders, requests]);
  const rows = useMemo(() => visibleTreeRows(index, openFolders), [index, openFolders]);
  const selectedCollectionId = useMemo(() => findCollectionId(selectedFolderId, folders), [selectedFolderId, folders]);

  const openFolder = useCallback((folderId: string | null) => {
    if (folderId !== null) setOpenFolders((current) => (current[folderId] ? current : { ...current, [folderId]: true }));
  }, []);

  const collectionOf = (folder: FolderRecord) => findCollectionId(folder.id, folders) ?? folder.id;

  const openFolderView = (folder: FolderRecord) => {
    dispatch(setSelectedFolder(folder.id));
    openFolder(folder.id);
    actions.openCollectionSettings(folder.id);
  };

  const addRequest = async (folder: FolderRecord) => {
    const draft = newRequestDraftIn(folder.id, folders);
    openFolder(folder.id);
    dispatch(setSelectedFolder(folder.id));
    const saved = await dispatch(saveRequestToDb({ request: draft, collectionId: folder.id }));
    if (saveRequestToDb.fulfilled.match(saved)) {
      void dispatch(openRequest({ savedRequest: saved.payload, forceNew: true }));
    } else {
      console.error("[korvane] failed to create request", saved.error.message);
      void dispatch(openRequest({ request: draft, forceNew: true }));
    }
  };

  const renameHandlers = {
    onChange: (text: string) => setRename((current) => (current ? { ...current, text } : current)),
    onCancel: () => setRename(null),
    onCommit: () => {
      const name = rename?.text.trim() ?? "";
      if (rename && name !== "") {
        if (rename.type === "folder") void dispatch(renameFolder({ id: rename.id, name }));
        else void dispatch(renameRequest({ id: rename.id, name }));
      }
      setRename(null);
    },
  };

  // A menu hands focus back to its row when it closes; a rename started from
  // it keeps the focus in its field instead.
  const onMenuClosed = (event: Event) => {
    if (focusRenameField()) event.preventDefault();
  };

  const startRename = (type: "folder" | "request", id: string, name: string, fromMenu: boolean) => setRename({ type, id, text: name, fromMenu });

  const onDragStart = (event: DragStartEvent) => {
    setRename(null);
    setDragged(parseDraggableId(String(event.active.id)));
  };
  const onDragOver = (event: DragOverEvent) => setOverRoot(event.over?.id === ROOT_DROP_ID);
  const onDragEnd = (event: DragEndEvent) => {
    const item = parseDraggableId(String(event.active.id));
    setDragged(null);
    setOverRoot(false);
    if (!item) return;
    const outcome = dropOutcome(item, event.over ? parseDropId(String(event.over.id)) : null, folders, requests);
    openFolder(outcome.openFolderId);
    const move = outcome.move;
    if (move?.type === "folder") void dispatch(reorderFolder({ id: move.id, parentId: move.parentId, beforeId: move.beforeId }));
    else if (move?.type === "request") void dispatch(reorderRequest({ id: move.id, collectionId: move.collectionId, beforeId: move.beforeId }));
  };

  const importDroppedFile = (file: File) => {
    if (file.size > MAX_IMPORT_FILE_BYTES) {
      setDropError(tooLargeFileMessage(file.name));
      return;
    }
    setDropError(null);
    file.text().then(
      (content) => actions.openImportDialog({ content, filename: file.name }),
      () => {},
    );
  };

  const draggedName =
    dragged?.type === "folder"
      ? folders.find((folder) => folder.id === dragged.id)?.name
      : requests.find((request: RequestRecord) => request.id === dragged?.id)?.name;
  const flat = searchQuery.trim() !== "" || requests.length > TREE_REQUEST_LIMIT;

  return (
    <div className="flex h-full min-h-0 flex-col" data-collection-tree="">
      <CollectionsSidebar
        searchText={searchQuery}
        onSearchChange={(text) => dispatch(setSearchQuery(text))}
        searchShown={searchShown}
        onToggleSearch={() => setSearchShown((shown) => !shown)}
        selectedCollectionId={selectedCollectionId}
        actions={actions}
      />
      {flat ? (
        <div className="min-h-0 flex-1">
          <RequestSearchResults searchText={searchQuery.trim() === "" ? "" : searchQuery} />
        </div>
      ) : (
        <DndContext
          sensors={sensors}
          collisionDetection={treeCollisionDetection}
          onDragStart={onDragStart}
          onDragOver={onDragOver}
          onDragEnd={onDragEnd}
          onDragCancel={() => {
            setDragged(null);
            setOverRoot(false);
          }}
        >
          <TreeRootDropZone dragging={dragged !== null && overRoot} onFileDrop={importDroppedFile}>
            {dropError && (
              <div role="alert" className="m-2 flex items-start gap-2 rounded-sm border border-destructive/40 bg-destructive/10 px-2 py-1 text-xs text-destructive">
                <span className="min-w-0 flex-1">{dropError}</span>
                <button type="button" aria-label="Dismiss" className="shrink-0 opacity-70 hover:opacity-100" onClick={() => setDropError(null)}>
                  ×
                </button>
              </div>
            )}
            {dragged && <div className="sticky top-0 z-20 bg-popover/95 px-2 py-1 text-[10px] text-muted-foreground shadow-sm">{DRAG_HINT}</div>}
            {rows.length === 0 ? (
              <p className="p-4 text-center text-xs text-muted-foreground">{EMPTY_TREE}</p>
            ) : (
              // Rows are built only around the viewport: an open folder may hold thousands.
              <div role="tree" aria-label="Collections" className="h-full">
                <VirtualList
                  items={rows}
                  rowHeight={TREE_ROW_HEIGHT}
                  itemKey={(row) => (row.type === "folder" ? `folder:${row.folder.id}` : `request:${row.request.id}`)}
                  empty={null}
                  renderRow={(row) =>
                    row.type === "folder" ? (
                      <FolderRow
                        key={`folder:${row.folder.id}`}
                        folder={row.folder}
                        guides={row.guides}
                        open={row.open}
                        selected={row.folder.id === selectedFolderId}
                        dragged={dragged}
                        rename={rename}
                        renameHandlers={renameHandlers}
                        onToggle={() => setOpenFolders((current) => ({ ...current, [row.folder.id]: !current[row.folder.id] }))}
                        onOpen={() => openFolderView(row.folder)}
                        onStartRename={(fromMenu) => startRename("folder", row.folder.id, row.folder.name, fromMenu)}
                        onAddRequest={() => void addRequest(row.folder)}
                        onAddFolder={() => {
                          void dispatch(createFolder({ name: NEW_FOLDER_NAME, parentId: row.folder.id }));
                          openFolder(row.folder.id);
                        }}
                        onRun={() => actions.openRunner({ collectionId: collectionOf(row.folder), folderId: row.folder.parent_id ? row.folder.id : null })}
                        onExport={() => actions.openExportDialog(collectionOf(row.folder))}
                        onDelete={() => void dispatch(deleteFolder(row.folder.id))}
                        onMenuClosed={onMenuClosed}
                      />
                    ) : (
                      <RequestRow
                        key={`request:${row.request.id}`}
                        request={row.request}
                        guides={row.guides}
                        active={row.request.id === activeRequestId}
                        dragged={dragged}
                        rename={rename}
                        renameHandlers={renameHandlers}
                        onOpen={() => void dispatch(openRequest({ savedRequest: row.request }))}
                        onStartRename={(fromMenu) => startRename("request", row.request.id, row.request.name, fromMenu)}
                        onDuplicate={() => void dispatch(duplicateRequestInDb(row.request.id))}
                        onDelete={() => void dispatch(deleteRequestFromDb(row.request.id))}
                        onMenuClosed={onMenuClosed}
                      />
                    )
                  }
                />
              </div>
            )}
          </TreeRootDropZone>
          <DragOverlay dropAnimation={null}>
            {dragged && (
              <div className="flex items-center gap-1.5 rounded-sm border border-border bg-popover px-2 py-1 text-sm shadow-md">
                {dragged.type === "folder" && <Folder className="size-3.5" />}
                {draggedName}
              </div>
            )}
          </DragOverlay>
        </DndContext>
      )}
    </div>
  );
}
