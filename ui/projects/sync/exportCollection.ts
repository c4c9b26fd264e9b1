import { dialogClient } from "../../foundation/host";
import type { FolderRecord, RequestRecord } from "../../foundation/model";
import type { ProjectTreeRows } from "./projectLayer";
import { KORVANE_DIR, WORKSPACE_FILE } from "../format";
import type { GitNativeFs } from "../fs";
import { detectGit, serializeWorkspaceDir } from "../workspace";
import { sqliteCollectionToGraph } from "./collectionGraph";
import { readProject } from "./openProject";

export const EXPORT_FOLDER_TITLE = "Choose folder for Git project";
export const OVERWRITE_WORKSPACE_QUESTION = "This folder already has a korvane/ workspace. Exporting will overwrite collection files on disk. Continue?";

/** The git steps an export needs; paths are relative to the project folder. */
export interface ExportGit {
  init(dir: string): Promise<void>;
  status(dir: string): Promise<{ changes: ReadonlyArray<{ path: string; staged: boolean }> }>;
  stage(dir: string, paths: string[]): Promise<void>;
}

export interface ExportCollectionArgs {
  rootCollectionId: string;
  folders: readonly FolderRecord[];
  requests: readonly RequestRecord[];
  /** Without one the folder picker asks. */
  projectPath?: string;
}

export interface InitializedProject extends ProjectTreeRows {
  projectPath: string;
  workspaceRootPath: string;
  workspaceName: string;
  /** This call ran git init. */
  initializedGit: boolean;
  folderCount: number;
  requestCount: number;
  /** What the export wrote and then staged, relative to the project folder. */
  stagedPaths: string[];
}

/**
 * Writes a database collection into a project folder's korvane/ workspace,
 * puts the folder under git when it is not yet, and stages what it wrote.
 * Null when no folder was chosen or the user kept an existing workspace.
 */
export async function initializeCollectionGitProject(fs: GitNativeFs, git: ExportGit, args: ExportCollectionArgs): Promise<InitializedProject | null> {
  const projectPath = args.projectPath ?? (await dialogClient.pickOne({ directory: true, recursive: true, title: EXPORT_FOLDER_TITLE }));
  if (!projectPath) return null;
  const workspaceRootPath = fs.join(projectPath, KORVANE_DIR);
  const { hasGit } = await detectGit(fs, projectPath);
  if ((await fs.exists(fs.join(workspaceRootPath, WORKSPACE_FILE))) && !globalThis.confirm(OVERWRITE_WORKSPACE_QUESTION)) return null;

  const graph = sqliteCollectionToGraph({ rootCollectionId: args.rootCollectionId, folders: args.folders, requests: args.requests, projectPath, workspaceRootPath });
  // The graph is planned whole before anything is written; a write that
  // still fails takes away the workspace folder it made, half-written.
  const made = !(await fs.exists(workspaceRootPath));
  let written: string[];
  try {
    written = await serializeWorkspaceDir(fs, graph, { writeGitignore: true, ensureScaffoldDirs: true });
  } catch (failure) {
    if (made) await fs.remove(workspaceRootPath, { recursive: true }).catch(() => {});
    throw failure;
  }
  if (!hasGit) await git.init(projectPath);

  // Only what the export wrote: other changes of the repository are the user's to stage.
  const ours = new Set(written.map((path) => fs.relative(projectPath, path)));
  let stagedPaths: string[] = [];
  try {
    const { changes } = await git.status(projectPath);
    stagedPaths = [...new Set(changes.filter((change) => !change.staged && ours.has(change.path)).map((change) => change.path))];
    if (stagedPaths.length > 0) await git.stage(projectPath, stagedPaths);
  } catch {
    // The files are written; staging them is left to the user.
    stagedPaths = [];
  }

  // Read back, so that autosaves and watch reports start from what is on disk now.
  const { rows, workspaceName } = await readProject(fs, workspaceRootPath, projectPath);
  return {
    projectPath,
    workspaceRootPath,
    workspaceName,
    initializedGit: !hasGit,
    folderCount: rows.folders.length,
    requestCount: rows.requests.length,
    stagedPaths,
    ...rows,
  };
}
