import {
  COLLECTIONS_DIR,
  DEFAULT_KORVANE_GITIGNORE,
  FOLDER_META_FILE,
  SCAFFOLD_DIRS,
  SECRETS_SUFFIX,
  WORKSPACE_FILE,
  overlay,
  resolveUnderRoot,
  serializeJson,
  setMember,
  stripSecretVariables,
  type JsonObject,
  type ZelkFolderMeta,
  type ZelkKv,
  type ZelkRequest,
} from "../format";
import type { GitNativeFs } from "../fs";
import { atomicWriteFiles, checkedFoldersByListing, ensureFolder, refuseTooLargeFiles, type CheckedFolders } from "./atomicWrite";
import type { EnvironmentNode, FolderNode, WorkspaceGraph } from "./graph";

export interface SerializeOptions {
  ensureScaffoldDirs?: boolean;
  writeGitignore?: boolean;
}

const nonEmptyList = (list: unknown[] | undefined) => Array.isArray(list) && list.length > 0;

/** Whether a folder's settings file carries anything worth a file. */
function isMetaDue(folder: FolderNode): boolean {
  if (folder.relativePath === COLLECTIONS_DIR) return false;
  const meta: ZelkFolderMeta = folder.meta;
  return (
    !!meta.id ||
    !!meta.name ||
    meta.seq !== undefined ||
    !!meta.description ||
    nonEmptyList(meta.headers) ||
    nonEmptyList(meta.variables) ||
    nonEmptyList(meta.postResponseVars) ||
    meta.auth !== undefined ||
    meta.scripts !== undefined ||
    meta.presets !== undefined
  );
}

/** The members a request file holds; unknown members of the record are not written. */
export function requestFileDocument(request: ZelkRequest): JsonObject {
  const document: JsonObject = {};
  const put = (key: string, value: unknown) => {
    if (value !== undefined) setMember(document, key, value);
  };
  put("id", request.id);
  put("name", request.name);
  put("method", request.method);
  put("url", request.url);
  put("headers", request.headers ?? []);
  put("query", request.query ?? []);
  put("body", request.body ?? { type: "none", content: "" });
  put("auth", request.auth ?? { type: "none" });
  put("scripts", request.scripts ?? { preRequest: "", postResponse: "", tests: "" });
  put("variables", request.variables ?? []);
  put("tags", request.tags ?? []);
  put("description", request.description);
  if (request.favorite === true) put("favorite", true);
  put("seq", request.seq);
  put("source", request.source);
  put("createdAt", request.createdAt ?? "");
  put("updatedAt", request.updatedAt ?? "");
  return document;
}

const secretRecord = (variable: ZelkKv): JsonObject => {
  const record: JsonObject = { key: variable.key, value: variable.value, enabled: variable.enabled ?? true, secret: true };
  if (variable.id !== undefined) record.id = variable.id;
  return record;
};

// Plans every folder and file of a graph first, then makes and writes them:
// a graph that cannot be written whole (a path that leaves the folder, a
// file too large to read back) fails before anything on disk changes. The
// host writes many files side by side and each folder is checked once.
class Writer {
  readonly folders: string[] = [];
  readonly files: Array<{ path: string; text: string }> = [];
  readonly checked: CheckedFolders = checkedFoldersByListing();

  constructor(
    private readonly fs: GitNativeFs,
    private readonly root: string,
  ) {}

  path(relative: string): string {
    return resolveUnderRoot(this.root, relative, this.fs.join);
  }

  write(relative: string, value: unknown): void {
    this.files.push({ path: this.path(relative), text: serializeJson(value) });
  }

  folder(folder: FolderNode): void {
    this.folders.push(this.path(folder.relativePath));
    if (isMetaDue(folder)) this.write(`${folder.relativePath}/${FOLDER_META_FILE}`, folder.meta);
    for (const child of folder.folders) this.folder(child);
    for (const node of folder.requests) this.write(node.relativePath, requestFileDocument(node.request));
  }

  environment(node: EnvironmentNode): void {
    const { publicVars, secretVars } = stripSecretVariables(node.environment.variables);
    const keys = new Set(secretVars.map((variable) => variable.key));
    const secrets = [...secretVars, ...node.secretVariables.filter((variable) => !keys.has(variable.key))];
    this.write(node.relativePath, { id: node.id, name: node.name, seq: node.environment.seq, variables: publicVars });
    if (secrets.length === 0) return;
    const secretsPath = node.secretsRelativePath ?? `${node.relativePath.replace(/\.json$/i, "")}${SECRETS_SUFFIX}`;
    this.write(secretsPath, { name: node.name, variables: secrets.map(secretRecord) });
  }

  async flush(): Promise<void> {
    refuseTooLargeFiles(this.root, this.files);
    await this.fs.mkdir(this.path(""), { recursive: true });
    for (const folder of this.folders) await ensureFolder(this.fs, this.root, folder, this.checked);
    await atomicWriteFiles(this.fs, this.root, this.files, this.checked);
  }
}

/** Writes a graph into its workspace folder and answers the files written; nothing on disk is removed or renamed. */
export async function serializeWorkspaceDir(fs: GitNativeFs, graph: WorkspaceGraph, options: SerializeOptions = {}): Promise<string[]> {
  const root = graph.source.rootPath;
  const writer = new Writer(fs, root);
  if (options.ensureScaffoldDirs !== false) writer.folders.push(...SCAFFOLD_DIRS.map((name) => writer.path(name)));
  writer.write(WORKSPACE_FILE, overlay(graph.workspace, { updatedAt: new Date().toISOString() }));
  writer.folder(graph.collectionsRoot);
  for (const node of graph.environments) writer.environment(node);
  if (options.writeGitignore !== false) {
    const gitignore = writer.path(".gitignore");
    if (!(await fs.exists(gitignore))) writer.files.push({ path: gitignore, text: DEFAULT_KORVANE_GITIGNORE });
  }
  await writer.flush();
  return writer.files.map((file) => file.path);
}
