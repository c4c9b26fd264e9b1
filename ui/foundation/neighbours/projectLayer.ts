import type { FolderRecord, RequestDraft, RequestRecord } from "../model";

// The project layer (collections kept as files in a project folder) lands
// with its own subsystem. Until then no project can be bound, so these are
// reached only if project lists were put into the store by hand; they fail
// plainly rather than write anywhere.
export const PROJECT_FOLDERS_UNAVAILABLE = "Project folders are not available in this version";

export interface CreateFolderOnDiskArgs {
  name: string;
  parentId: string | null;
  folders: FolderRecord[];
  workspaceRootPath: string;
  workspaceId: string;
}

export async function createFolderOnDisk(_args: CreateFolderOnDiskArgs): Promise<FolderRecord> {
  throw PROJECT_FOLDERS_UNAVAILABLE;
}

export interface SaveRequestOnDiskArgs {
  request: RequestDraft;
  collectionId: string | null;
  folders: FolderRecord[];
  workspaceRootPath: string;
}

export async function saveRequestOnDisk(_args: SaveRequestOnDiskArgs): Promise<RequestRecord & { source_path?: string }> {
  throw PROJECT_FOLDERS_UNAVAILABLE;
}

/** Marks paths as the program's own writes so the watcher ignores them; no watcher runs yet. */
export function markSelfWrite(_paths: string | string[]): void {}
