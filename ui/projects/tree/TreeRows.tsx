import { useDraggable, useDroppable, type Data } from "@dnd-kit/core";
import { ChevronDown, ChevronRight, Folder, GripVertical, Play, Star } from "lucide-react";
import { memo, useEffect, useLayoutEffect, useRef, useState, type ReactNode, type RefObject } from "react";
import { ContextMenuItem, ContextMenuSeparator, cn } from "../../foundation/kit";
import { methodClassName, type FolderRecord, type RequestRecord } from "../../foundation/model";
import { draggableId, nestDropId, reorderDropId, type TreeItemRef } from "./dropTargets";
import type { TreeItemType } from "./treeModel";

export const TREE_GUIDE_WIDTH = 16;

const ROW_ICONS = { grip: GripVertical, collapsed: ChevronRight, expanded: ChevronDown, folder: Folder } as const;
type RowIconName = keyof typeof ROW_ICONS;

// Each row icon is one element painting the text colour through the icon as a
// mask: an inline icon costs a dozen elements to style, lay out and paint per
// row, which made up most of the cost of showing new rows. The mask images are
// made from the icons themselves, once per page, into a style sheet, where
// they are parsed once.
const ICON_SHEET = "data-tree-row-icons";

function rowIconRules(icons: Iterable<SVGElement>): string {
  const serializer = new XMLSerializer();
  const rules = [
    ".tree-row-icon{display:block;background-color:currentColor;-webkit-mask-repeat:no-repeat;mask-repeat:no-repeat;-webkit-mask-size:100% 100%;mask-size:100% 100%}",
  ];
  for (const icon of icons) {
    const image = `url("data:image/svg+xml,${encodeURIComponent(serializer.serializeToString(icon))}")`;
    rules.push(`.tree-row-icon-${icon.dataset.rowIcon}{-webkit-mask-image:${image};mask-image:${image}}`);
  }
  return rules.join("\n");
}

/** Adds the row icons' style sheet to the page unless it is there already. */
export function RowIconSheet() {
  const holder = useRef<HTMLDivElement>(null);
  const [added, setAdded] = useState(() => document.head.querySelector(`style[${ICON_SHEET}]`) !== null);
  useLayoutEffect(() => {
    if (added || !holder.current) return;
    const sheet = document.createElement("style");
    sheet.setAttribute(ICON_SHEET, "");
    sheet.textContent = rowIconRules(holder.current.querySelectorAll<SVGElement>("svg[data-row-icon]"));
    document.head.append(sheet);
    setAdded(true);
  }, [added]);
  if (added) return null;
  return (
    <div ref={holder} hidden>
      {Object.entries(ROW_ICONS).map(([name, Icon]) => (
        <Icon key={name} data-row-icon={name} />
      ))}
    </div>
  );
}

function RowIcon({ icon, className }: { icon: RowIconName; className: string }) {
  return <span aria-hidden className={cn("tree-row-icon", `tree-row-icon-${icon}`, className)} />;
}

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

export interface RenameHandlers {
  onChange(text: string): void;
  onCommit(): void;
  onCancel(): void;
}

export function RenameField({ rename, onChange, onCommit, onCancel }: { rename: RenameState } & RenameHandlers) {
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

/**
 * Registers `node` as a drop target for as long as it is mounted, and reports
 * whether the pointer is over it. Rows mount it only while a drag is on: each
 * registration re-renders the whole drag-and-drop area.
 */
function DropRegistration({ id, data, node, onOverChange }: { id: string; data: Data; node: RefObject<HTMLElement | null>; onOverChange(over: boolean): void }) {
  const drop = useDroppable({ id, data });
  const { setNodeRef, isOver } = drop;
  // A sibling placed after its element, so the element's ref is set by now.
  useLayoutEffect(() => setNodeRef(node.current), [setNodeRef, node]);
  useLayoutEffect(() => onOverChange(isOver), [isOver, onOverChange]);
  useLayoutEffect(() => () => onOverChange(false), [onOverChange]);
  return null;
}

/** What every row hands back to the tree; one stable object for all rows, so that a row re-renders only when its own item does. */
export interface TreeRowHandlers {
  toggleFolder(folderId: string): void;
  openFolder(folder: FolderRecord): void;
  openRequest(request: RequestRecord): void;
  startRename(type: TreeItemType, id: string, name: string, fromMenu: boolean): void;
  rename: RenameHandlers;
}

interface RowFrameProps {
  item: TreeItemRef;
  parentId: string | null;
  guides: readonly boolean[];
  /** Some item is being dragged: drop targets are registered. */
  dragging: boolean;
  isDragged: boolean;
  highlighted: boolean;
  children: ReactNode;
}

/** A row: its guides, its grip, its content; a reorder target and draggable by the grip. Its context menu is the tree's. */
function RowFrame({ item, parentId, guides, dragging, isDragged, highlighted, children }: RowFrameProps) {
  const drag = useDraggable({ id: draggableId(item.type, item.id), data: item });
  const row = useRef<HTMLDivElement | null>(null);
  const [over, setOver] = useState(false);
  const dropMark = dragging && over && !isDragged;
  const style = drag.transform ? { transform: `translate3d(${drag.transform.x}px, ${drag.transform.y}px, 0)` } : undefined;
  const { setNodeRef } = drag;
  return (
    <>
      <div
        ref={(element) => {
          row.current = element;
          setNodeRef(element);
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
          <RowIcon icon="grip" className="size-3" />
        </button>
        {children}
      </div>
      {dragging && <DropRegistration id={reorderDropId(item.type, item.id)} data={{ ...item, parentId }} node={row} onOverChange={setOver} />}
    </>
  );
}

function FolderNestDropZone({ folderId, dragging, ownName, children }: { folderId: string; dragging: boolean; ownName: boolean; children: ReactNode }) {
  const zone = useRef<HTMLDivElement | null>(null);
  const [over, setOver] = useState(false);
  return (
    <>
      <div ref={zone} className={cn("flex min-w-0 flex-1 rounded-sm", dragging && over && !ownName && "bg-primary/15 ring-1 ring-primary")}>
        {children}
      </div>
      {dragging && <DropRegistration id={nestDropId(folderId)} data={{ folderId }} node={zone} onOverChange={setOver} />}
    </>
  );
}

/** Rows get fresh guide arrays whenever the shown rows are recomputed; equal contents count as unchanged. */
function sameRowProps<P extends { guides: readonly boolean[] }>(before: P, after: P): boolean {
  for (const key of Object.keys(after) as (keyof P)[]) {
    if (key === "guides") continue;
    if (!Object.is(before[key], after[key])) return false;
  }
  const a = before.guides;
  const b = after.guides;
  return a.length === b.length && a.every((line, column) => line === b[column]);
}

export interface FolderRowProps {
  folder: FolderRecord;
  guides: readonly boolean[];
  open: boolean;
  selected: boolean;
  dragging: boolean;
  isDragged: boolean;
  /** Set only on the row being renamed. */
  rename: RenameState | null;
  handlers: TreeRowHandlers;
}

export const FolderRow = memo(function FolderRow({ folder, guides, open, selected, dragging, isDragged, rename, handlers }: FolderRowProps) {
  const renaming = rename?.type === "folder" && rename.id === folder.id;
  return (
    <RowFrame
      item={{ type: "folder", id: folder.id }}
      parentId={folder.parent_id ?? null}
      guides={guides}
      dragging={dragging}
      isDragged={isDragged}
      highlighted={selected}
    >
      <button
        type="button"
        aria-label={open ? "Collapse folder" : "Expand folder"}
        className="flex w-4 shrink-0 items-center justify-center text-muted-foreground"
        onClick={() => handlers.toggleFolder(folder.id)}
      >
        <RowIcon icon={open ? "expanded" : "collapsed"} className="size-3.5" />
      </button>
      <FolderNestDropZone folderId={folder.id} dragging={dragging} ownName={isDragged}>
        {renaming ? (
          <div className="flex min-w-0 flex-1 items-center gap-1.5 px-1">
            <RowIcon icon="folder" className="size-3.5 shrink-0 text-muted-foreground" />
            <RenameField rename={rename} {...handlers.rename} />
          </div>
        ) : (
          <button
            type="button"
            data-folder-name={folder.id}
            className="flex min-w-0 flex-1 items-center gap-1.5 px-1 text-left text-sm"
            onClick={() => handlers.openFolder(folder)}
            onDoubleClick={() => handlers.startRename("folder", folder.id, folder.name, false)}
          >
            <RowIcon icon="folder" className="size-3.5 shrink-0 text-muted-foreground" />
            <span className="truncate">{folder.name}</span>
          </button>
        )}
      </FolderNestDropZone>
    </RowFrame>
  );
}, sameRowProps);

export interface RequestRowProps {
  request: RequestRecord;
  guides: readonly boolean[];
  active: boolean;
  dragging: boolean;
  isDragged: boolean;
  /** Set only on the row being renamed. */
  rename: RenameState | null;
  handlers: TreeRowHandlers;
}

export const RequestRow = memo(function RequestRow({ request, guides, active, dragging, isDragged, rename, handlers }: RequestRowProps) {
  const renaming = rename?.type === "request" && rename.id === request.id;
  const method = <span className={cn("shrink-0 text-[10px] font-bold", methodClassName(request.method))}>{request.method}</span>;
  return (
    <RowFrame
      item={{ type: "request", id: request.id }}
      parentId={request.collection_id ?? null}
      guides={guides}
      dragging={dragging}
      isDragged={isDragged}
      highlighted={active}
    >
      {renaming ? (
        <div className="flex min-w-0 flex-1 items-center gap-1.5">
          <span className="w-4 shrink-0" />
          {method}
          <RenameField rename={rename} {...handlers.rename} />
        </div>
      ) : (
        <button
          type="button"
          data-request-row={request.id}
          className="flex min-w-0 flex-1 items-center gap-1.5 text-left text-sm"
          onClick={() => handlers.openRequest(request)}
          onDoubleClick={() => handlers.startRename("request", request.id, request.name, false)}
        >
          <span className="w-4 shrink-0" />
          {method}
          <span className="truncate">{request.name}</span>
          {request.is_favorite === 1 && <Star aria-label="Favourite" className="size-3 shrink-0 fill-current text-yellow-500" />}
        </button>
      )}
    </RowFrame>
  );
}, sameRowProps);

export interface FolderMenuHandlers {
  onOpen(): void;
  onAddRequest(): void;
  onAddFolder(): void;
  onRun(): void;
  onRename(): void;
  onExport(): void;
  onDelete(): void;
}

/** The items of a folder's context menu. */
export function FolderMenuItems(props: FolderMenuHandlers) {
  return (
    <>
      <ContextMenuItem onSelect={props.onOpen}>Open</ContextMenuItem>
      <ContextMenuItem onSelect={props.onAddRequest}>Add request</ContextMenuItem>
      <ContextMenuItem onSelect={props.onAddFolder}>Add folder</ContextMenuItem>
      <ContextMenuItem onSelect={props.onRun}>
        <Play className="mr-2 size-3.5" />
        Run
      </ContextMenuItem>
      <ContextMenuSeparator />
      <ContextMenuItem onSelect={props.onRename}>Rename</ContextMenuItem>
      <ContextMenuItem onSelect={props.onExport}>Export collection</ContextMenuItem>
      <ContextMenuItem onSelect={props.onDelete}>Delete</ContextMenuItem>
    </>
  );
}

export interface RequestMenuHandlers {
  onOpen(): void;
  onRename(): void;
  onDuplicate(): void;
  onDelete(): void;
}

/** The items of a request's context menu. */
export function RequestMenuItems(props: RequestMenuHandlers) {
  return (
    <>
      <ContextMenuItem onSelect={props.onOpen}>Open</ContextMenuItem>
      <ContextMenuItem onSelect={props.onRename}>Rename</ContextMenuItem>
      <ContextMenuItem onSelect={props.onDuplicate}>Duplicate</ContextMenuItem>
      <ContextMenuSeparator />
      <ContextMenuItem onSelect={props.onDelete}>Delete</ContextMenuItem>
    </>
  );
}
