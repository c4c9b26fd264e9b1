import { parseTags } from "../foundation/db";
import type { FolderRecord, RequestRecord } from "../foundation/model";
import type { RunnerQueueItem } from "./runnerTypes";

type Ordered = { sort_order: number; created_at: number };
const byPlace = (a: Ordered, b: Ordered) => a.sort_order - b.sort_order || a.created_at - b.created_at;

/** The text tags of a request row's `tags_json`, trimmed; anything but a list gives none. */
export const parseRunnerTags = parseTags;

function folderPathOf(folderId: string, collectionId: string, byId: ReadonlyMap<string, FolderRecord>): string {
  const names: string[] = [];
  const seen = new Set<string>();
  let current = byId.get(folderId);
  // A damaged tree may loop; each folder is named once.
  while (current && current.id !== collectionId && !seen.has(current.id)) {
    seen.add(current.id);
    names.unshift(current.name);
    current = current.parent_id === null ? undefined : byId.get(current.parent_id);
  }
  return names.join(" / ");
}

/** The requests of a collection, or of one folder of it, depth first: a folder's own requests before its subfolders'. */
export function buildRunnerQueue(
  collectionId: string,
  folderId: string | null,
  folders: readonly FolderRecord[],
  requests: readonly RequestRecord[],
): RunnerQueueItem[] {
  const byId = new Map(folders.map((folder) => [folder.id, folder]));
  const requestsByFolder = new Map<string, RequestRecord[]>();
  for (const request of requests) {
    if (request.collection_id === null) continue;
    const list = requestsByFolder.get(request.collection_id) ?? [];
    list.push(request);
    requestsByFolder.set(request.collection_id, list);
  }
  const childrenByFolder = new Map<string, FolderRecord[]>();
  for (const folder of folders) {
    if (folder.parent_id === null) continue;
    const list = childrenByFolder.get(folder.parent_id) ?? [];
    list.push(folder);
    childrenByFolder.set(folder.parent_id, list);
  }

  const queue: RunnerQueueItem[] = [];
  const visited = new Set<string>();
  const visit = (id: string) => {
    if (visited.has(id)) return;
    visited.add(id);
    const folderPath = folderPathOf(id, collectionId, byId);
    for (const row of [...(requestsByFolder.get(id) ?? [])].sort(byPlace)) {
      queue.push({ requestId: row.id, name: row.name, method: row.method, folderPath, tags: parseRunnerTags(row.tags_json) });
    }
    for (const child of [...(childrenByFolder.get(id) ?? [])].sort(byPlace)) visit(child.id);
  };
  visit(folderId ?? collectionId);
  return queue;
}

/** A tag field's text split at commas, each part trimmed, empty parts dropped. */
export function splitTagInput(text: string): string[] {
  return text
    .split(",")
    .map((part) => part.trim())
    .filter((part) => part !== "");
}

const tagSet = (tags: readonly string[] | string) => (typeof tags === "string" ? splitTagInput(tags) : tags).map((tag) => tag.toLowerCase());

/** The items that may run, in order: any excluded tag drops an item; with include tags set, an item needs one of them. */
export function filterQueueByTags(queue: readonly RunnerQueueItem[], includeTags: readonly string[] | string, excludeTags: readonly string[] | string): RunnerQueueItem[] {
  const include = tagSet(includeTags);
  const exclude = tagSet(excludeTags);
  return queue.filter((item) => {
    const tags = item.tags.map((tag) => tag.toLowerCase());
    if (exclude.length > 0 && tags.some((tag) => exclude.includes(tag))) return false;
    if (include.length > 0 && !tags.some((tag) => include.includes(tag))) return false;
    return true;
  });
}

/** The ids with the dragged one taken out and put back at the target's index; none when either is missing or both are the same. */
export function moveQueueEntry(ids: readonly string[], draggedId: string, targetId: string): string[] | null {
  const from = ids.indexOf(draggedId);
  const to = ids.indexOf(targetId);
  if (from < 0 || to < 0 || from === to) return null;
  const moved = [...ids];
  moved.splice(from, 1);
  moved.splice(to, 0, draggedId);
  return moved;
}

/** Whether a freshly built queue differs from the session's: other ids, or an item renamed, moved or retagged. */
export function queueDiffers(current: readonly RunnerQueueItem[], fresh: readonly RunnerQueueItem[]): boolean {
  if (current.length !== fresh.length) return true;
  const freshById = new Map(fresh.map((item) => [item.requestId, item]));
  return current.some((item) => {
    const other = freshById.get(item.requestId);
    return (
      !other ||
      other.name !== item.name ||
      other.method !== item.method ||
      other.folderPath !== item.folderPath ||
      other.tags.length !== item.tags.length ||
      other.tags.some((tag, index) => tag !== item.tags[index])
    );
  });
}
