import { dialogClient, pathClient } from "../../foundation/host";
import type { OpenedProject, OpenProjectOptions, ReadProject } from "./projectLayer";
import { failureMessage } from "../../foundation/store";
import { GitNativeError, KORVANE_DIR, REQUEST_EXT, isGitNativeError, normalizePosix } from "../format";
import type { GitNativeFs } from "../fs";
import { createKorvaneWorkspace, detectGit, discoverWorkspaces, parseWorkspaceDir, removeStaleTemporaryFiles, type WorkspaceGraph } from "../workspace";
import { rememberGraph, rereadChangedRequests } from "./graphCache";
import { replaceLastReadTexts, startWholeRead } from "./lastRead";
import { graphToCollectionTree } from "./projectRows";
import { normalizeWatchPath } from "./selfWrites";

export const OPEN_PROJECT_TITLE = "Open Korvane project folder";
export const NO_WORKSPACE_FOUND = "No korvane/ workspace found. Create one or choose a Korvane project.";

const isRequestFile = (path: string) => path.toLowerCase().endsWith(REQUEST_EXT);

/** An fs that notes the text of every request file it reads into `into`. */
function recordingReads(fs: GitNativeFs, into: Map<string, string>): GitNativeFs {
  return {
    ...fs,
    readFile: async (path) => {
      const text = await fs.readFile(path);
      if (isRequestFile(path)) into.set(normalizeWatchPath(path), text);
      return text;
    },
    readFiles: async (paths) => {
      const read = await fs.readFiles(paths);
      paths.forEach((path, index) => {
        if (isRequestFile(path)) into.set(normalizeWatchPath(path), read[index]!);
      });
      return read;
    },
  };
}

/** Reads a workspace folder whole, noting each request file's text for the autosave's check. */
async function readWorkspace(fs: GitNativeFs, rootPath: string, projectPath: string | null): Promise<WorkspaceGraph> {
  const texts = new Map<string, string>();
  startWholeRead();
  const graph = await parseWorkspaceDir(recordingReads(fs, texts), rootPath);
  if (projectPath) graph.source.projectPath = projectPath;
  replaceLastReadTexts(texts);
  rememberGraph(graph);
  return graph;
}

/**
 * What a failed read says to the user: the file at fault, relative to the
 * workspace folder, before the format's message, which names none.
 */
export function readFailureText(failure: unknown, workspaceRootPath: string): string {
  const message = failureMessage(failure);
  if (!isGitNativeError(failure) || !failure.path || failure.code === "FILE_TOO_LARGE" || failure.code === "NOT_A_COLLECTION") return message;
  const base = normalizePosix(workspaceRootPath).replace(/\/$/, "");
  const path = normalizePosix(failure.path);
  return `Cannot read ${path.startsWith(`${base}/`) ? path.slice(base.length + 1) : path}: ${message}`;
}

/** The project's rows: only the changed request files read again when that is all that changed, else the whole folder. */
export async function readProject(fs: GitNativeFs, workspaceRootPath: string, projectPath: string | null, changedPaths?: readonly string[]): Promise<ReadProject> {
  let graph: WorkspaceGraph;
  try {
    const patched = changedPaths ? await rereadChangedRequests(fs, workspaceRootPath, changedPaths) : null;
    graph = patched ?? (await readWorkspace(fs, workspaceRootPath, projectPath));
  } catch (failure) {
    throw new Error(readFailureText(failure, workspaceRootPath), { cause: failure });
  }
  return { rows: graphToCollectionTree(graph, { workspaceId: `fs:${graph.workspace.id}` }), workspaceName: graph.workspace.name };
}

async function workspaceName(projectPath: string): Promise<string> {
  const name = await pathClient.basename(projectPath).catch(() => "");
  return name.trim() || "Workspace";
}

/** Opens a project folder (picked when none is given), making its workspace folder when it has none and that is allowed. */
export async function openGitNativeProject(fs: GitNativeFs, options: OpenProjectOptions = {}): Promise<OpenedProject | null> {
  const projectPath = options.projectPath ?? (await dialogClient.pickOne({ directory: true, recursive: true, title: OPEN_PROJECT_TITLE }));
  if (!projectPath) return null;

  let found;
  try {
    found = await discoverWorkspaces(fs, projectPath);
  } catch (failure) {
    throw new Error(`Cannot read project folder (${projectPath}). ${readFailureText(failure, fs.join(projectPath, KORVANE_DIR))}`, { cause: failure });
  }
  let createdWorkspace = false;
  if (found.length === 0) {
    if (options.createIfMissing === false) throw new GitNativeError("NOT_A_COLLECTION", NO_WORKSPACE_FOUND, { path: projectPath });
    try {
      const graph = await createKorvaneWorkspace(fs, { projectPath, name: await workspaceName(projectPath) });
      found = [{ rootPath: graph.source.rootPath, name: graph.workspace.name, id: graph.workspace.id }];
    } catch (failure) {
      throw new Error(`Cannot create korvane/ workspace in ${projectPath}. ${failureMessage(failure)}`, { cause: failure });
    }
    createdWorkspace = true;
  }
  const workspaceRootPath = found[0]!.rootPath;
  // A writer killed mid-save leaves its temporary file beside the target.
  await removeStaleTemporaryFiles(fs, workspaceRootPath).catch((failure: unknown) =>
    console.warn(`[korvane] stale temporary files in ${workspaceRootPath} stay: ${failureMessage(failure)}`),
  );
  const graph = await readWorkspace(fs, workspaceRootPath, projectPath);
  const { hasGit } = await detectGit(fs, projectPath);
  return {
    projectPath,
    workspaceRootPath,
    workspaceName: graph.workspace.name,
    workspaceId: graph.workspace.id,
    hasGit,
    createdWorkspace,
    rows: graphToCollectionTree(graph, { workspaceId: `fs:${graph.workspace.id}` }),
  };
}
