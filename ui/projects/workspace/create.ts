import {
  DEFAULT_KORVANE_GITIGNORE,
  FOLDER_META_FILE,
  KORVANE_DIR,
  KORVANE_PROJECT_FORMAT_VERSION,
  SCAFFOLD_DIRS,
  WORKSPACE_FILE,
  compareNames,
  createUid,
  resolveUnderRoot,
  serializeJson,
} from "../format";
import type { GitNativeFs } from "../fs";
import { atomicWriteFile, atomicWriteJson, ensureFolder } from "./atomicWrite";
import type { WorkspaceGraph } from "./graph";
import { parseWorkspaceDir } from "./reader";

export interface CreateWorkspaceOptions {
  projectPath: string;
  name: string;
  id?: string;
  description?: string;
  /** A folder below korvane/ for one of several workspaces. */
  workspaceFolder?: string;
}

const SAMPLE_BASE_URL = "http://localhost:3000";

/** Makes a new workspace folder with a sample environment and request, and reads it back. */
export async function createKorvaneWorkspace(fs: GitNativeFs, options: CreateWorkspaceOptions): Promise<WorkspaceGraph> {
  const korvane = fs.join(options.projectPath, KORVANE_DIR);
  // The folder name comes from the user; it must stay below korvane/.
  const root = options.workspaceFolder ? resolveUnderRoot(korvane, options.workspaceFolder, fs.join) : korvane;
  const at = (relative: string) => resolveUnderRoot(root, relative, fs.join);
  await fs.mkdir(root, { recursive: true });
  for (const name of SCAFFOLD_DIRS) await ensureFolder(fs, root, at(name));
  const now = new Date().toISOString();
  await atomicWriteJson(
    fs,
    at(WORKSPACE_FILE),
    { version: KORVANE_PROJECT_FORMAT_VERSION, id: options.id ?? createUid("col"), name: options.name, description: options.description, createdAt: now, updatedAt: now },
    root,
  );
  await atomicWriteFile(fs, at(".gitignore"), DEFAULT_KORVANE_GITIGNORE, root);
  await atomicWriteJson(
    fs,
    at("environments/local.json"),
    { id: createUid("env"), name: "local", seq: 0, variables: [{ key: "baseUrl", value: SAMPLE_BASE_URL, enabled: true }] },
    root,
  );
  await ensureFolder(fs, root, at("collections/Getting Started"));
  await atomicWriteJson(fs, at(`collections/Getting Started/${FOLDER_META_FILE}`), { id: createUid("fld"), name: "Getting Started", seq: 0 }, root);
  await atomicWriteFile(
    fs,
    at("collections/Getting Started/Hello.zelk"),
    serializeJson({
      id: createUid("req"),
      name: "Hello",
      method: "GET",
      url: "{{baseUrl}}/",
      headers: [],
      query: [],
      variables: [],
      body: { type: "none", content: "" },
      auth: { type: "none" },
      scripts: { preRequest: "", postResponse: "", tests: "" },
      source: { kind: "manual", locked: true },
      createdAt: now,
      updatedAt: now,
    }),
    root,
  );
  const graph = await parseWorkspaceDir(fs, root);
  graph.source.projectPath = options.projectPath;
  return graph;
}

export interface DiscoveredWorkspace {
  rootPath: string;
  name: string;
  id: string;
}

/** The workspaces of a project folder, each read in full, sorted by name. */
export async function discoverWorkspaces(fs: GitNativeFs, projectPath: string): Promise<DiscoveredWorkspace[]> {
  const korvane = fs.join(projectPath, KORVANE_DIR);
  if (!(await fs.exists(korvane))) return [];
  const record = (graph: WorkspaceGraph): DiscoveredWorkspace => ({ rootPath: graph.source.rootPath, name: graph.workspace.name, id: graph.workspace.id });
  if (await fs.exists(fs.join(korvane, WORKSPACE_FILE))) return [record(await parseWorkspaceDir(fs, korvane))];
  const found: DiscoveredWorkspace[] = [];
  for (const entry of await fs.readDir(korvane)) {
    // A linked folder would be read from wherever it points.
    if (!entry.isDirectory || entry.isSymlink) continue;
    const root = fs.join(korvane, entry.name);
    if (await fs.exists(fs.join(root, WORKSPACE_FILE))) found.push(record(await parseWorkspaceDir(fs, root)));
  }
  return found.sort((a, b) => compareNames(a.name, b.name));
}

export interface GitDetection {
  hasGit: boolean;
  projectPath: string;
  gitDir: string | null;
}

/** Whether the project folder holds ".git", a folder or a file (as in a linked working tree). */
export async function detectGit(fs: GitNativeFs, projectPath: string): Promise<GitDetection> {
  const gitDir = fs.join(projectPath, ".git");
  const hasGit = await fs.exists(gitDir);
  return { hasGit, projectPath, gitDir: hasGit ? gitDir : null };
}
