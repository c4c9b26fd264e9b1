import type { FolderRecord, RequestDraft, RequestRecord } from "../../foundation/model";

/** The rows of a project as the collections slice holds them: the root row first. */
export interface ProjectTreeRows {
  folders: FolderRecord[];
  requests: RequestRecord[];
  rootFolderId: string;
}

/** A project folder as opened: its workspace folder, what was read and whether it is a git working tree. */
export interface OpenedProject {
  projectPath: string;
  workspaceRootPath: string;
  workspaceName: string;
  /** The `id` of workspace.json. */
  workspaceId: string;
  hasGit: boolean;
  /** This call made the workspace folder. */
  createdWorkspace: boolean;
  rows: ProjectTreeRows;
}

export interface OpenProjectOptions {
  /** Without one the folder picker asks. */
  projectPath?: string;
  /** Make a workspace folder when the project has none (the default). */
  createIfMissing?: boolean;
}

export interface ReadProject {
  rows: ProjectTreeRows;
  workspaceName: string;
}

export interface CreateFolderOnDiskArgs {
  name: string;
  parentId: string | null;
  folders: FolderRecord[];
  workspaceRootPath: string;
  workspaceId: string;
}

export interface SaveRequestOnDiskArgs {
  request: RequestDraft;
  collectionId: string | null;
  folders: FolderRecord[];
  workspaceRootPath: string;
}

export interface AutoSaveRequestArgs extends SaveRequestOnDiskArgs {
  /** The file the request was read from, relative to the workspace folder, when known. */
  sourcePath: string | null;
  /** The tab whose draft is saved: its file is compared with the text that draft rests on. */
  tabId?: string;
  /** The user chose to write the draft over a file changed on disk. */
  overwrite?: boolean;
}

/** An open request tab and its file, relative to the workspace folder. */
export interface TabFile {
  tabId: string;
  sourcePath: string;
}

/** A written save gives its row; a file that changed on disk since it was read is left alone. */
export type AutoSaveOutcome = { kind: "written"; row: RequestRecord } | { kind: "changedOnDisk" };

export interface ProjectWatchOptions {
  workspaceRootPath: string;
  debounceMs: number;
  onChange(paths: string[]): void;
  onError(message: string): void;
}

export interface ProjectWatcher {
  stop(): Promise<void>;
}

/** What the store actions need of project folders: reading and writing them and watching them. */
export interface ProjectLayer {
  /** Null when the picker was cancelled. */
  openProject(options: OpenProjectOptions): Promise<OpenedProject | null>;
  /** With the paths a watch reported, only what they name may be read again. */
  readProject(workspaceRootPath: string, projectPath: string | null, changedPaths?: readonly string[]): Promise<ReadProject>;
  createFolderOnDisk(args: CreateFolderOnDiskArgs): Promise<FolderRecord>;
  saveRequestOnDisk(args: SaveRequestOnDiskArgs): Promise<RequestRecord>;
  autoSaveRequest(args: AutoSaveRequestArgs): Promise<AutoSaveOutcome>;
  /** Marks paths as the program's own writes, so the watcher does not reload them. */
  markSelfWrite(paths: string | string[]): void;
  /**
   * After a read of the project, the request tabs that did not take it: their
   * autosaves compare each file with the text the tab was loaded from, not
   * with what the read found. Synchronous, so that no autosave comes between.
   */
  pinDraftBases(workspaceRootPath: string, tabs: readonly TabFile[]): void;
  /** The tabs were reloaded from the latest read of their files. */
  releaseDraftBases(tabIds: readonly string[]): void;
  /** Also answers when the watch could not start; `onError` has the reason then. */
  startWatcher(options: ProjectWatchOptions): Promise<ProjectWatcher>;
}
