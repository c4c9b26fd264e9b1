import { useDraggable, useDroppable } from "@dnd-kit/core";
import { ChevronDown, ChevronRight, Folder, GripVertical, Play, Star } from "lucide-react";
import { useEffect, useRef, type ReactNode } from "react";
import { ContextMenu, ContextMenuContent, ContextMenuItem, ContextMenuSeparator, ContextMenuTrigger, cn } from "../kit";
import { methodClassName, type FolderRecord, type RequestRecord } from "../model";
import { draggableId, nestDropId, reorderDropId, type TreeItemRef } from "./dropTargets";
import type { TreeItemType } from "./treeModel";

export const TREE_GUIDE_WIDTH = 16;

export function TreeIndentGuides({ guides }: { guides: readonly boolean[] }) {
  return (
    <>
      {guides.map((line, column) => (
        <span key={column} aria-hidden className="relative shrink-0 self-stretch" style={{ width: TREE_GUIDE_WIDTH }}>
          {line && <span className="absolute inset-y-0 left-1/2 w-px bg-border" />}
        </span>
      ))}
    </>
  );
}

export interface RenameState {
  type: TreeItemType;
  id: string;
  text: string;
  /** Started from a menu: the field takes focus once the menu has handed it back. */
  fromMenu: boolean;
}

const RENAME_FIELD = "data-tree-rename-field";

/** Focuses the open rename field; called when a context menu closes. */
export function focusRenameField(): boolean {
  const field = document.querySelector<HTMLInputElement>(`[${RENAME_FIELD}]`);
  if (!field) return false;
  field.focus();
  field.select();
  return true;
}

export function RenameField({
  rename,
  onChange,
  onCommit,
  onCancel,
}: {
  rename: RenameState;
  onChange(text: string): void;
  onCommit(): void;
  onCancel(): void;
}) {
  const field = useRef<HTMLInputElement>(null);
  // Enter ends renaming and the field then loses focus; only one of them counts.
  const ended = useRef(false);
  useEffect(() => {
    if (!rename.fromMenu) {
      field.current?.focus();
      field.current?.select();
    }
  }, [rename.fromMenu]);
  const end = (commit: boolean) => {
    if (ended.current) return;
    ended.current = true;
    if (commit) onCommit();
    else onCancel();
  };
  const stop = (event: { stopPropagation(): void }) => event.stopPropagation();
  return (
    <input
      ref={field}
      {...{ [RENAME_FIELD]: "" }}
      aria-label="Name"
      value={rename.text}
      className="h-6 min-w-0 flex-1 rounded-sm border border-input bg-background px-1 text-sm outline-none"
      onChange={(event) => onChange(event.target.value)}
      onKeyDown={(event) => {
        event.stopPropagation();
        if (event.key === "Enter") end(true);
        else if (event.key === "Escape") end(false);
      }}
      onBlur={() => end(true)}
      onClick={stop}
      onDoubleClick={stop}
      onPointerDown={stop}
    />
  );
}

interface RowFrameProps {
  item: TreeItemRef;
  parentId: string | null;
  guides: readonly boolean[];
  dragged: TreeItemRef | null;
  highlighted: boolean;
  menu: ReactNode;
  children: ReactNode;
  onMenuClosed(event: Event): void;
}

/** A row: its guides, its grip, its content; a reorder target and draggable by the grip. */
function RowFrame({ item, parentId, guides, dragged, highlighted, menu, children, onMenuClosed }: RowFrameProps) {
  const drag = useDraggable({ id: draggableId(item.type, item.id), data: item });
  const drop = useDroppable({ id: reorderDropId(item.type, item.id), data: { ...item, parentId } });
  const isDragged = dragged?.type === item.type && dragged.id === item.id;
  const dropMark = drop.isOver && !isDragged;
  const style = drag.transform ? { transform: `translate3d(${drag.transform.x}px, ${drag.transform.y}px, 0)` } : undefined;
  return (
    <ContextMenu>
      <ContextMenuTrigger asChild>
        <div
          ref={(element) => {
            drag.setNodeRef(element);
            drop.setNodeRef(element);
          }}
          data-tree-row={`${item.type}:${item.id}`}
          style={style}
          className={cn(
            "group relative flex min-h-7 items-stretch pr-1",
            highlighted && "bg-accent",
            isDragged && "z-10 opacity-40",
            dropMark && "ring-1 ring-inset ring-primary",
          )}
        >
          <TreeIndentGuides guides={guides} />
          <button
            type="button"
            ref={drag.setActivatorNodeRef}
            aria-label="Drag to move"
            className="flex w-4 shrink-0 cursor-grab items-center justify-center text-muted-foreground opacity-0 group-hover:opacity-100"
            {...drag.listeners}
            {...drag.attributes}
            tabIndex={-1}
          >
            <GripVertical className="size-3" />
          </button>
          {children}
        </div>
      </ContextMenuTrigger>
      <ContextMenuContent onCloseAutoFocus={onMenuClosed}>{menu}</ContextMenuContent>
    </ContextMenu>
  );
}

export interface FolderRowProps {
  folder: FolderRecord;
  guides: readonly boolean[];
  open: boolean;
  selected: boolean;
  dragged: TreeItemRef | null;
  rename: RenameState | null;
  renameHandlers: { onChange(text: string): void; onCommit(): void; onCancel(): void };
  onToggle(): void;
  onOpen(): void;
  onStartRename(fromMenu: boolean): void;
  onAddRequest(): void;
  onAddFolder(): void;
  onRun(): void;
  onExport(): void;
  onDelete(): void;
  onMenuClosed(event: Event): void;
}

function FolderNestDropZone({ folderId, dragged, children }: { folderId: string; dragged: TreeItemRef | null; children: ReactNode }) {
  const drop = useDroppable({ id: nestDropId(folderId), data: { folderId } });
  const ownName = dragged?.type === "folder" && dragged.id === folderId;
  return (
    <div ref={drop.setNodeRef} className={cn("flex min-w-0 flex-1 rounded-sm", drop.isOver && !ownName && "bg-primary/15 ring-1 ring-primary")}>
      {children}
    </div>
  );
}

export function FolderRow(props: FolderRowProps) {
  const { folder, open, selected, dragged, rename } = props;
  const renaming = rename?.type === "folder" && rename.id === folder.id;
  const menu = (
    <>
      <ContextMenuItem onSelect={props.onOpen}>Open</ContextMenuItem>
      <ContextMenuItem onSelect={props.onAddRequest}>Add request</ContextMenuItem>
      <ContextMenuItem onSelect={props.onAddFolder}>Add folder</ContextMenuItem>
      <ContextMenuItem onSelect={props.onRun}>
        <Play className="mr-2 size-3.5" />
        Run
      </ContextMenuItem>
      <ContextMenuSeparator />
      <ContextMenuItem onSelect={() => props.onStartRename(true)}>Rename</ContextMenuItem>
      <ContextMenuItem onSelect={props.onExport}>Export collection</ContextMenuItem>
      <ContextMenuItem onSelect={props.onDelete}>Delete</ContextMenuItem>
    </>
  );
  return (
    <RowFrame
      item={{ type: "folder", id: folder.id }}
      parentId={folder.parent_id ?? null}
      guides={props.guides}
      dragged={dragged}
      highlighted={selected}
      menu={menu}
      onMenuClosed={props.onMenuClosed}
    >
      <button
        type="button"
        aria-label={open ? "Collapse folder" : "Expand folder"}
        className="flex w-4 shrink-0 items-center justify-center text-muted-foreground"
        onClick={props.onToggle}
      >
        {open ? <ChevronDown className="size-3.5" /> : <ChevronRight className="size-3.5" />}
      </button>
      <FolderNestDropZone folderId={folder.id} dragged={dragged}>
        {renaming ? (
          <div className="flex min-w-0 flex-1 items-center gap-1.5 px-1">
            <Folder className="size-3.5 shrink-0 text-muted-foreground" />
            <RenameField rename={rename} {...props.renameHandlers} />
          </div>
        ) : (
          <button
            type="button"
            data-folder-name={folder.id}
            className="flex min-w-0 flex-1 items-center gap-1.5 px-1 text-left text-sm"
            onClick={props.onOpen}
            onDoubleClick={() => props.onStartRename(false)}
          >
            <Folder className="size-3.5 shrink-0 text-muted-foreground" />
            <span className="truncate">{folder.name}</span>
          </button>
        )}
      </FolderNestDropZone>
    </RowFrame>
  );
}

export interface RequestRowProps {
  request: RequestRecord;
  guides: readonly boolean[];
  active: boolean;
  dragged: TreeItemRef | null;
  rename: RenameState | null;
  renameHandlers: { onChange(text: string): void; onCommit(): void; onCancel(): void };
  onOpen(): void;
  onStartRename(fromMenu: boolean): void;
  onDuplicate(): void;
  onDelete(): void;
  onMenuClosed(event: Event): void;
}

export function RequestRow(props: RequestRowProps) {
  const { request, active, dragged, rename } = props;
  const renaming = rename?.type === "request" && rename.id === request.id;
  const menu = (
    <>
      <ContextMenuItem onSelect={props.onOpen}>Open</ContextMenuItem>
      <ContextMenuItem onSelect={() => props.onStartRename(true)}>Rename</ContextMenuItem>
      <ContextMenuItem onSelect={props.onDuplicate}>Duplicate</ContextMenuItem>
      <ContextMenuSeparator />
      <ContextMenuItem onSelect={props.onDelete}>Delete</ContextMenuItem>
    </>
  );
  const method = <span className={cn("shrink-0 text-[10px] font-bold", methodClassName(request.method))}>{request.method}</span>;
  return (
    <RowFrame
      item={{ type: "request", id: request.id }}
      parentId={request.collection_id ?? null}
      guides={props.guides}
      dragged={dragged}
      highlighted={active}
      menu={menu}
      onMenuClosed={props.onMenuClosed}
    >
      {renaming ? (
        <div className="flex min-w-0 flex-1 items-center gap-1.5">
          <span className="w-4 shrink-0" />
          {method}
          <RenameField rename={rename} {...props.renameHandlers} />
        </div>
      ) : (
        <button
          type="button"
          data-request-row={request.id}
          className="flex min-w-0 flex-1 items-center gap-1.5 text-left text-sm"
          onClick={props.onOpen}
          onDoubleClick={() => props.onStartRename(false)}
        >
          <span className="w-4 shrink-0" />
          {method}
          <span className="truncate">{request.name}</span>
          {request.is_favorite === 1 && <Star aria-label="Favourite" className="size-3 shrink-0 fill-current text-yellow-500" />}
        </button>
      )}
    </RowFrame>
  );
}
