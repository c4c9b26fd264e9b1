import type { CollisionDetection } from "@dnd-kit/core";
import type { FolderRecord, RequestRecord } from "../../foundation/model";
import { isInSubtree, type TreeItemType } from "./treeModel";

export const ROOT_DROP_ID = "drop:root";

export const draggableId = (type: TreeItemType, id: string) => `${type}:${id}`;
export const nestDropId = (folderId: string) => `drop:nest:folder:${folderId}`;
export const reorderDropId = (type: TreeItemType, id: string) => `drop:reorder:${type}:${id}`;

export interface TreeItemRef {
  type: TreeItemType;
  id: string;
}

export type DropTarget = { kind: "root" } | { kind: "nest"; folderId: string } | { kind: "reorder"; type: TreeItemType; id: string };

export function parseDraggableId(id: string): TreeItemRef | null {
  const match = /^(folder|request):(.+)$/.exec(id);
  return match ? { type: match[1] as TreeItemType, id: match[2] } : null;
}

export function parseDropId(id: string): DropTarget | null {
  if (id === ROOT_DROP_ID) return { kind: "root" };
  let match = /^drop:nest:folder:(.+)$/.exec(id);
  if (match) return { kind: "nest", folderId: match[1] };
  match = /^drop:reorder:(folder|request):(.+)$/.exec(id);
  if (match) return { kind: "reorder", type: match[1] as TreeItemType, id: match[2] };
  return null;
}

interface Point {
  x: number;
  y: number;
}
interface Box {
  top: number;
  left: number;
  width: number;
  height: number;
}

const contains = (box: Box, point: Point) =>
  point.x >= box.left && point.x <= box.left + box.width && point.y >= box.top && point.y <= box.top + box.height;

function meanCornerDistance(box: Box, point: Point): number {
  const corners = [
    [box.left, box.top],
    [box.left + box.width, box.top],
    [box.left, box.top + box.height],
    [box.left + box.width, box.top + box.height],
  ];
  return corners.reduce((sum, [x, y]) => sum + Math.hypot(x - point.x, y - point.y), 0) / 4;
}

/**
 * Of the targets under the pointer (nearest first by mean corner distance), a
 * folder's name wins over a row, and a row over the root area.
 */
export function chooseDropTarget(pointer: Point, targets: readonly { id: string; rect: Box }[]): string | null {
  const under = targets
    .filter((target) => contains(target.rect, pointer))
    .map((target) => ({ id: target.id, distance: meanCornerDistance(target.rect, pointer) }))
    .sort((a, b) => a.distance - b.distance);
  const nest = under.find((target) => target.id.startsWith("drop:nest:"));
  if (nest) return nest.id;
  const reorder = under.find((target) => target.id.startsWith("drop:reorder:"));
  if (reorder) return reorder.id;
  return under[0]?.id ?? null;
}

export const treeCollisionDetection: CollisionDetection = ({ droppableContainers, droppableRects, pointerCoordinates }) => {
  if (!pointerCoordinates) return [];
  const targets: { id: string; rect: Box }[] = [];
  for (const container of droppableContainers) {
    const rect = droppableRects.get(container.id);
    if (rect) targets.push({ id: String(container.id), rect });
  }
  const chosen = chooseDropTarget(pointerCoordinates, targets);
  const container = chosen === null ? undefined : droppableContainers.find((candidate) => String(candidate.id) === chosen);
  return container ? [{ id: container.id, data: { droppableContainer: container, value: 0 } }] : [];
};

export type TreeMove =
  | { type: "folder"; id: string; parentId: string | null; beforeId: string | null }
  | { type: "request"; id: string; collectionId: string | null; beforeId: string | null };

export interface DropOutcome {
  /** The store operation to dispatch; null when the drop moves nothing. */
  move: TreeMove | null;
  /** The folder to open, whether or not the move then succeeds. */
  openFolderId: string | null;
}

/**
 * What a drop does. A folder is never moved into itself or below itself: such
 * a drop leaves it in place (the folder it was dropped on still opens).
 */
export function dropOutcome(
  dragged: TreeItemRef,
  target: DropTarget | null,
  folders: readonly FolderRecord[],
  requests: readonly RequestRecord[],
): DropOutcome {
  const none: DropOutcome = { move: null, openFolderId: null };
  if (!target) return none;

  const folderMove = (parentId: string | null, beforeId: string | null, openFolderId: string | null): DropOutcome => {
    const refused = parentId !== null && isInSubtree(parentId, dragged.id, folders);
    return { move: refused ? null : { type: "folder", id: dragged.id, parentId, beforeId }, openFolderId };
  };
  const requestMove = (collectionId: string | null, beforeId: string | null, openFolderId: string | null): DropOutcome => ({
    move: { type: "request", id: dragged.id, collectionId, beforeId },
    openFolderId,
  });

  if (target.kind === "root") return dragged.type === "folder" ? folderMove(null, null, null) : requestMove(null, null, null);

  if (target.kind === "nest") {
    if (dragged.type === "folder" && target.folderId === dragged.id) return none;
    return dragged.type === "folder" ? folderMove(target.folderId, null, target.folderId) : requestMove(target.folderId, null, target.folderId);
  }

  if (target.type === dragged.type && target.id === dragged.id) return none;
  if (target.type === "folder") {
    const folder = folders.find((candidate) => candidate.id === target.id);
    if (!folder) return none;
    return dragged.type === "folder" ? folderMove(folder.parent_id ?? null, folder.id, null) : requestMove(folder.id, null, folder.id);
  }
  const request = requests.find((candidate) => candidate.id === target.id);
  if (!request) return none;
  const folderId = request.collection_id ?? null;
  return dragged.type === "folder" ? folderMove(folderId, null, folderId) : requestMove(folderId, request.id, folderId);
}
