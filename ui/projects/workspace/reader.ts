import {
  COLLECTIONS_DIR,
  ENVIRONMENTS_DIR,
  FOLDER_META_FILE,
  GitNativeError,
  KORVANE_PROJECT_FORMAT_VERSION,
  REQUEST_EXT,
  SECRETS_SUFFIX,
  WORKSPACE_FILE,
  bySeqThenName,
  createUid,
  isPlainObject,
  member,
  mergeSecretOverlay,
  overlay,
  parseJson,
  resolveUnderRoot,
  validateDocument,
  zelkEnvironmentSchema,
  zelkFolderMetaSchema,
  zelkRequestSchema,
  zelkWorkspaceSchema,
  type ZelkFolderMeta,
  type ZelkKv,
} from "../format";
import { isMissingFailure, type GitNativeFs, type NativeDirEntry } from "../fs";
import type { EnvironmentNode, FolderNode, RequestNode, WorkspaceGraph } from "./graph";

// Entries the reader takes: links are never followed, so a project from
// someone else cannot make the reader show files from elsewhere.
const isPlainDirectory = (entry: NativeDirEntry) => entry.isDirectory && !entry.isSymlink;
const isPlainFile = (entry: NativeDirEntry) => !entry.isDirectory && !entry.isSymlink;

class Reader {
  constructor(
    private readonly fs: GitNativeFs,
    private readonly root: string,
  ) {}

  path(relative: string): string {
    return resolveUnderRoot(this.root, relative, this.fs.join);
  }

  async document(relative: string): Promise<unknown> {
    const path = this.path(relative);
    return parseJson(await this.fs.readFile(path), path);
  }

  async folder(relative: string, fallbackName: string): Promise<FolderNode> {
    const entries = await this.fs.readDir(this.path(relative));
    const hasMeta = entries.some((entry) => entry.name === FOLDER_META_FILE && isPlainFile(entry));
    const requestNames: string[] = [];
    const folderNames: string[] = [];
    for (const entry of entries) {
      if (entry.name.startsWith(".") || entry.isSymlink) continue;
      if (entry.isDirectory) folderNames.push(entry.name);
      else if (entry.name !== FOLDER_META_FILE && entry.name.toLowerCase().endsWith(REQUEST_EXT)) requestNames.push(entry.name);
    }
    // The folder's files in one read: the settings file first, then the requests.
    const metaPath = `${relative}/${FOLDER_META_FILE}`;
    const relativePaths = [...(hasMeta ? [metaPath] : []), ...requestNames.map((name) => `${relative}/${name}`)];
    const texts = await this.fs.readFiles(relativePaths.map((path) => this.path(path)));
    let meta: ZelkFolderMeta = {};
    if (hasMeta) {
      const value = parseJson(texts.shift()!, this.path(metaPath));
      meta = validateDocument(zelkFolderMetaSchema, value === null ? {} : value, metaPath);
    }
    const requests = requestNames.map((name, index) => this.request(relative, name, parseJson(texts[index]!, this.path(`${relative}/${name}`))));
    const folders: FolderNode[] = [];
    for (const name of folderNames) folders.push(await this.folder(`${relative}/${name}`, name));
    return {
      id: meta.id ? meta.id : createUid("fld"),
      name: meta.name ?? fallbackName,
      relativePath: relative,
      seq: meta.seq ?? 0,
      meta: meta,
      folders: bySeqThenName(folders, (folder) => folder.seq, (folder) => folder.name),
      requests: bySeqThenName(requests, (node) => node.request.seq, (node) => node.name),
    };
  }

  request(folder: string, fileName: string, value: unknown): RequestNode {
    const relativePath = `${folder}/${fileName}`;
    const defaults = { id: createUid("req"), name: fileName.slice(0, -REQUEST_EXT.length), method: "GET" };
    const request = validateDocument(zelkRequestSchema, isPlainObject(value) ? overlay(defaults, value) : defaults, relativePath);
    return { id: request.id, name: request.name, relativePath, request };
  }

  async environments(): Promise<EnvironmentNode[]> {
    const entries = await this.fs.readDir(this.path(ENVIRONMENTS_DIR));
    const secretsFiles = new Map<string, string>();
    for (const entry of entries) {
      if (isPlainFile(entry) && entry.name.endsWith(SECRETS_SUFFIX)) secretsFiles.set(entry.name.slice(0, -SECRETS_SUFFIX.length), entry.name);
    }
    const nodes: EnvironmentNode[] = [];
    for (const entry of entries) {
      const name = entry.name;
      if (!isPlainFile(entry) || !name.endsWith(".json") || name.endsWith(SECRETS_SUFFIX) || name.startsWith(".")) continue;
      const base = name.slice(0, -".json".length);
      const relativePath = `${ENVIRONMENTS_DIR}/${name}`;
      const environment = validateDocument(zelkEnvironmentSchema, this.over({ name: base }, await this.document(relativePath)), relativePath);
      const secretsName = secretsFiles.get(base);
      let secretVariables: ZelkKv[] = [];
      let secretsRelativePath: string | undefined;
      if (secretsName !== undefined) {
        secretsRelativePath = `${ENVIRONMENTS_DIR}/${secretsName}`;
        const secrets = validateDocument(zelkEnvironmentSchema, this.over({ name: environment.name }, await this.document(secretsRelativePath)), secretsRelativePath);
        secretVariables = secrets.variables.map((variable) => ({ ...variable, secret: true }));
      }
      const id = environment.id ? environment.id : createUid("env");
      const node: EnvironmentNode = {
        id,
        name: environment.name,
        relativePath,
        environment: { ...environment, id, variables: mergeSecretOverlay(environment.variables, secretVariables) },
        secretVariables,
      };
      if (secretsRelativePath !== undefined) node.secretsRelativePath = secretsRelativePath;
      nodes.push(node);
    }
    return bySeqThenName(nodes, (node) => node.environment.seq, (node) => node.name);
  }

  over(defaults: Record<string, unknown>, value: unknown) {
    return isPlainObject(value) ? overlay(defaults, value) : defaults;
  }
}

export function emptyFolderNode(): FolderNode {
  return { id: createUid("fld"), name: COLLECTIONS_DIR, relativePath: COLLECTIONS_DIR, seq: 0, meta: {}, folders: [], requests: [] };
}

/** Reads a workspace folder whole; stops at the first invalid document. */
export async function parseWorkspaceDir(fs: GitNativeFs, rootPath: string): Promise<WorkspaceGraph> {
  const reader = new Reader(fs, rootPath);
  let entries: NativeDirEntry[];
  try {
    entries = await fs.readDir(reader.path(""));
  } catch (failure) {
    if (!isMissingFailure(failure)) throw failure;
    entries = [];
  }
  const entry = (name: string) => entries.find((candidate) => candidate.name === name);
  const workspaceEntry = entry(WORKSPACE_FILE);
  if (!workspaceEntry || !isPlainFile(workspaceEntry)) {
    throw new GitNativeError("NOT_A_COLLECTION", "Missing workspace.json \u2014 not a Korvane workspace", { path: rootPath });
  }
  const value = await reader.document(WORKSPACE_FILE);
  let workspace;
  try {
    workspace = validateDocument(zelkWorkspaceSchema, value, WORKSPACE_FILE, "INVALID_CONFIG");
  } catch (failure) {
    const version = isPlainObject(value) ? member(value, "version") : undefined;
    if (typeof version === "number" && version !== KORVANE_PROJECT_FORMAT_VERSION) {
      throw new GitNativeError("UNSUPPORTED_VERSION", `Unsupported workspace version ${version} (expected ${KORVANE_PROJECT_FORMAT_VERSION})`, { path: WORKSPACE_FILE, cause: failure });
    }
    throw failure;
  }
  const collections = entry(COLLECTIONS_DIR);
  const collectionsRoot = collections && isPlainDirectory(collections) ? await reader.folder(COLLECTIONS_DIR, COLLECTIONS_DIR) : emptyFolderNode();
  const environmentsEntry = entry(ENVIRONMENTS_DIR);
  const environments = environmentsEntry && isPlainDirectory(environmentsEntry) ? await reader.environments() : [];
  return {
    source: { kind: "filesystem", rootPath, syncStatus: "synced", lastSyncedAt: Date.now() },
    workspace,
    collectionsRoot,
    environments,
  };
}
