import type { FolderRecord, RequestDraft, RequestRecord } from "../model";
import type { GitBinding } from "../workspaces";

// Stand in for the project folder reader and writer until collections can be
// stored as project folders. No project can be opened, so the writers are
// reached only if project lists were put into the store by hand; they fail
// plainly, as a host call does, rather than write anywhere.
export const PROJECT_FOLDERS_UNAVAILABLE = "Project folders are not available in this version";

/** Opens a workspace's project folder; fails for every folder. */
export function openProjectFolder(binding: GitBinding): Promise<never> {
  return Promise.reject(`${PROJECT_FOLDERS_UNAVAILABLE}: ${binding.projectPath}`);
}

export interface CreateFolderOnDiskArgs {
  name: string;
  parentId: string | null;
  folders: FolderRecord[];
  workspaceRootPath: string;
  workspaceId: string;
}

export function createFolderOnDisk(_args: CreateFolderOnDiskArgs): Promise<FolderRecord> {
  return Promise.reject(PROJECT_FOLDERS_UNAVAILABLE);
}

export interface SaveRequestOnDiskArgs {
  request: RequestDraft;
  collectionId: string | null;
  folders: FolderRecord[];
  workspaceRootPath: string;
}

export function saveRequestOnDisk(_args: SaveRequestOnDiskArgs): Promise<RequestRecord & { source_path?: string }> {
  return Promise.reject(PROJECT_FOLDERS_UNAVAILABLE);
}

/** Marks paths as the program's own writes so the project watcher ignores them; no watcher runs. */
export function markSelfWrite(_paths: string | string[]): void {}
