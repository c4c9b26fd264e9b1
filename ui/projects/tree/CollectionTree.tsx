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
import { useCallback, useEffect, useMemo, useRef, useState, type DragEvent as ReactDragEvent, type MouseEvent as ReactMouseEvent, type PointerEvent as ReactPointerEvent, type ReactNode } from "react";
import {
  deleteFolder,
  deleteRequestFromDb,
  duplicateRequestInDb,
  renameFolder,
  reorderFolder,
  reorderRequest,
  setSearchQuery,
  setSelectedFolder,
  MAX_IMPORT_FILE_BYTES,
  tooLargeFileMessage,
} from "../../foundation/collections";
import { createFolder, renameRequest, saveRequestToDb } from "../sync";
import { cn, ContextMenu, ContextMenuContent, ContextMenuTrigger } from "../../foundation/kit";
import type { FolderRecord, RequestRecord } from "../../foundation/model";
import { standInTreeActions } from "../../foundation/standins";
import { openRequest, useAppDispatch, useAppSelector, warnOnFailure } from "../../foundation/store";
import { CollectionsSidebar } from "./CollectionsSidebar";
import { dropOutcome, parseDraggableId, parseDropId, ROOT_DROP_ID, treeCollisionDetection, type TreeItemRef } from "./dropTargets";
import type { CollectionTreeActions } from "./treeActions";
import { NEW_FOLDER_NAME, newRequestDraftIn } from "./newRequestDraft";
import { RequestSearchResults } from "./RequestSearchResults";
import { focusRenameField, FolderMenuItems, FolderRow, RequestMenuItems, RequestRow, RowIconSheet, type RenameState, type TreeRowHandlers } from "./TreeRows";
import { findCollectionId, indexTree, visibleTreeRows, type TreeRow } from "./treeModel";
import { VirtualList } from "../../foundation/kit";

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

/** The row an event happened in, from the row's `data-tree-row` mark. */
function rowOfEvent(event: { target: EventTarget }): TreeItemRef | null {
  const row = event.target instanceof Element ? event.target.closest("[data-tree-row]") : null;
  return row ? parseDraggableId(row.getAttribute("data-tree-row") ?? "") : null;
}

const rowKey = (row: TreeRow) => (row.type === "folder" ? `folder:${row.folder.id}` : `request:${row.request.id}`);

/**
 * Which folders are open, kept per store beyond the view's life: the side bar
 * builds the tree anew when it shows it again after another view, and when
 * the tools panel changes the layout around it.
 */
const keptOpenFolders = new WeakMap<object, { collapseKey: number; open: Record<string, boolean> }>();

export function CollectionTree({ actions = standInTreeActions }: { actions?: CollectionTreeActions }) {
  const dispatch = useAppDispatch();
  const folders = useAppSelector((state) => state.collections.folders);
  const requests = useAppSelector((state) => state.collections.requests);
  const selectedFolderId = useAppSelector((state) => state.collections.selectedFolderId);
  const searchQuery = useAppSelector((state) => state.collections.searchQuery);
  const treeCollapseKey = useAppSelector((state) => state.collections.treeCollapseKey);
  const activeRequestId = useAppSelector((state) => state.tabs.tabs.find((tab) => tab.id === state.tabs.activeTabId)?.requestId ?? null);

  // Kept under the store's dispatch, which lives as long as the store.
  const [openFolders, setOpenFolders] = useState<Record<string, boolean>>(() => {
    const kept = keptOpenFolders.get(dispatch);
    return kept && kept.collapseKey === treeCollapseKey ? kept.open : {};
  });
  const [rename, setRename] = useState<RenameState | null>(null);
  const [dragged, setDragged] = useState<TreeItemRef | null>(null);
  const [overRoot, setOverRoot] = useState(false);
  const [searchShown, setSearchShown] = useState(false);
  const [dropError, setDropError] = useState<string | null>(null);
  // One context menu serves every row; it shows the items of the row it was opened on.
  const [menuItem, setMenuItem] = useState<TreeItemRef | null>(null);

  const seenCollapseKey = useRef(treeCollapseKey);
  useEffect(() => {
    if (seenCollapseKey.current === treeCollapseKey) return;
    seenCollapseKey.current = treeCollapseKey;
    setOpenFolders({});
  }, [treeCollapseKey]);
  useEffect(() => {
    keptOpenFolders.set(dispatch, { collapseKey: treeCollapseKey, open: openFolders });
  }, [dispatch, treeCollapseKey, openFolders]);

  const sensors = useSensors(useSensor(PointerSensor, { activationConstraint: { distance: DRAG_ACTIVATION_DISTANCE } }));
  const index = useMemo(() => indexTree(folders, requests), [folders, requests]);
  const rows = useMemo(() => visibleTreeRows(index, openFolders), [index, openFolders]);
  const selectedCollectionId = useMemo(() => findCollectionId(selectedFolderId, folders), [selectedFolderId, folders]);

  const openFolder = useCallback((folderId: string | null) => {
    if (folderId !== null) setOpenFolders((current) => (current[folderId] ? current : { ...current, [folderId]: true }));
  }, []);

  // The handlers below stay the same object for the life of the view, so that
  // memoised rows are not re-rendered by each render of the tree; they read
  // what they need from here.
  const latest = useRef({ folders, requests, rename, actions });
  latest.current = { folders, requests, rename, actions };

  const collectionOf = (folder: FolderRecord) => findCollectionId(folder.id, latest.current.folders) ?? folder.id;

  const openFolderView = useCallback(
    (folder: FolderRecord) => {
      dispatch(setSelectedFolder(folder.id));
      openFolder(folder.id);
      latest.current.actions.openCollectionSettings(folder.id);
    },
    [dispatch, openFolder],
  );

  const addRequest = async (folder: FolderRecord) => {
    const draft = newRequestDraftIn(folder.id, latest.current.folders);
    openFolder(folder.id);
    dispatch(setSelectedFolder(folder.id));
    const saved = await dispatch(saveRequestToDb({ request: draft, collectionId: folder.id }));
    if (saveRequestToDb.fulfilled.match(saved)) {
      void dispatch(openRequest({ savedRequest: saved.payload, forceNew: true })).then(warnOnFailure);
    } else {
      console.error("[korvane] failed to create request", saved.payload);
      void dispatch(openRequest({ request: draft, forceNew: true })).then(warnOnFailure);
    }
  };

  const startRename = useCallback(
    (type: "folder" | "request", id: string, name: string, fromMenu: boolean) => setRename({ type, id, text: name, fromMenu }),
    [],
  );

  const rowHandlers = useMemo<TreeRowHandlers>(
    () => ({
      toggleFolder: (folderId) => setOpenFolders((current) => ({ ...current, [folderId]: !current[folderId] })),
      openFolder: openFolderView,
      openRequest: (request) => void dispatch(openRequest({ savedRequest: request })).then(warnOnFailure),
      startRename,
      rename: {
        onChange: (text: string) => setRename((current) => (current ? { ...current, text } : current)),
        onCancel: () => setRename(null),
        onCommit: () => {
          const current = latest.current.rename;
          const name = current?.text.trim() ?? "";
          if (current && name !== "") {
            if (current.type === "folder") void dispatch(renameFolder({ id: current.id, name })).then(warnOnFailure);
            else void dispatch(renameRequest({ id: current.id, name })).then(warnOnFailure);
          }
          setRename(null);
        },
      },
    }),
    [dispatch, openFolderView, startRename],
  );

  // A menu hands focus back to its row when it closes; a rename started from
  // it keeps the focus in its field instead.
  const onMenuClosed = (event: Event) => {
    if (focusRenameField()) event.preventDefault();
  };

  // Called before the menu's own handler: outside a row no menu opens.
  const onTreeContextMenu = (event: ReactMouseEvent) => {
    const item = rowOfEvent(event);
    if (item) setMenuItem(item);
    else event.preventDefault();
  };
  // A touch or pen press held long opens the menu too.
  const onTreePointerDown = (event: ReactPointerEvent) => {
    if (event.pointerType === "mouse") return;
    const item = rowOfEvent(event);
    if (item) setMenuItem(item);
    else event.preventDefault();
  };

  const menuContent = () => {
    if (menuItem?.type === "folder") {
      const folder = folders.find((candidate) => candidate.id === menuItem.id);
      if (!folder) return null;
      return (
        <FolderMenuItems
          onOpen={() => openFolderView(folder)}
          onAddRequest={() => void addRequest(folder)}
          onAddFolder={() => {
            void dispatch(createFolder({ name: NEW_FOLDER_NAME, parentId: folder.id })).then(warnOnFailure);
            openFolder(folder.id);
          }}
          onRun={() => actions.openRunner({ collectionId: collectionOf(folder), folderId: folder.parent_id ? folder.id : null })}
          onRename={() => startRename("folder", folder.id, folder.name, true)}
          onExport={() => actions.openExportDialog(collectionOf(folder))}
          onDelete={() => void dispatch(deleteFolder(folder.id)).then(warnOnFailure)}
        />
      );
    }
    if (menuItem?.type === "request") {
      const request = requests.find((candidate) => candidate.id === menuItem.id);
      if (!request) return null;
      return (
        <RequestMenuItems
          onOpen={() => void dispatch(openRequest({ savedRequest: request })).then(warnOnFailure)}
          onRename={() => startRename("request", request.id, request.name, true)}
          onDuplicate={() => void dispatch(duplicateRequestInDb(request.id)).then(warnOnFailure)}
          onDelete={() => void dispatch(deleteRequestFromDb(request.id)).then(warnOnFailure)}
        />
      );
    }
    return null;
  };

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
    if (move?.type === "folder") void dispatch(reorderFolder({ id: move.id, parentId: move.parentId, beforeId: move.beforeId })).then(warnOnFailure);
    else if (move?.type === "request") void dispatch(reorderRequest({ id: move.id, collectionId: move.collectionId, beforeId: move.beforeId })).then(warnOnFailure);
  };

  const importDroppedFile = (file: File) => {
    if (file.size > MAX_IMPORT_FILE_BYTES) {
      setDropError(tooLargeFileMessage(file.name));
      return;
    }
    setDropError(null);
    file.text().then(
      (content) => actions.openImportDialog({ content, filename: file.name }),
      (reason: unknown) => setDropError(`"${file.name}" cannot be read: ${reason instanceof Error ? reason.message : String(reason)}`),
    );
  };

  const onSearchChange = useCallback((text: string) => dispatch(setSearchQuery(text)), [dispatch]);
  const onToggleSearch = useCallback(() => setSearchShown((shown) => !shown), []);

  const draggedName =
    dragged === null
      ? undefined
      : dragged.type === "folder"
        ? folders.find((folder) => folder.id === dragged.id)?.name
        : requests.find((request: RequestRecord) => request.id === dragged.id)?.name;
  const dragging = dragged !== null;
  const flat = searchQuery.trim() !== "" || requests.length > TREE_REQUEST_LIMIT;

  const renderRow = (row: TreeRow) => {
    const item = row.type === "folder" ? row.folder : row.request;
    const isDragged = dragged?.type === row.type && dragged.id === item.id;
    const ownRename = rename?.type === row.type && rename.id === item.id ? rename : null;
    return row.type === "folder" ? (
      <FolderRow
        folder={row.folder}
        guides={row.guides}
        open={row.open}
        selected={row.folder.id === selectedFolderId}
        dragging={dragging}
        isDragged={isDragged}
        rename={ownRename}
        handlers={rowHandlers}
      />
    ) : (
      <RequestRow
        request={row.request}
        guides={row.guides}
        active={row.request.id === activeRequestId}
        dragging={dragging}
        isDragged={isDragged}
        rename={ownRename}
        handlers={rowHandlers}
      />
    );
  };

  return (
    <div className="flex h-full min-h-0 flex-col" data-collection-tree="">
      <CollectionsSidebar
        searchText={searchQuery}
        onSearchChange={onSearchChange}
        searchShown={searchShown}
        onToggleSearch={onToggleSearch}
        selectedCollectionId={selectedCollectionId}
        actions={actions}
        onImportRefused={setDropError}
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
          <TreeRootDropZone dragging={dragging && overRoot} onFileDrop={importDroppedFile}>
            <RowIconSheet />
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
              <ContextMenu>
                <ContextMenuTrigger asChild onContextMenu={onTreeContextMenu} onPointerDown={onTreePointerDown}>
                  {/* Rows are built only around the viewport: an open folder may hold thousands. */}
                  <div role="tree" aria-label="Collections" className="h-full">
                    <VirtualList items={rows} rowHeight={TREE_ROW_HEIGHT} itemKey={rowKey} empty={null} renderRow={renderRow} />
                  </div>
                </ContextMenuTrigger>
                <ContextMenuContent onCloseAutoFocus={onMenuClosed}>{menuContent()}</ContextMenuContent>
              </ContextMenu>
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
