import {
  COLLECTIONS_DIR,
  ENVIRONMENTS_DIR,
  FOLDER_META_FILE,
  GitNativeError,
  KORVANE_PROJECT_FORMAT_VERSION,
  LARGEST_PROJECT_FILE_BYTES,
  REQUEST_EXT,
  SECRETS_SUFFIX,
  WORKSPACE_FILE,
  bySeqThenName,
  createUid,
  isPlainObject,
  pathUid,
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
import { FsError, isMissingFailure, type GitNativeFs, type NativeDirEntry } from "../fs";
import type { EnvironmentNode, FolderNode, RequestNode, WorkspaceGraph } from "./graph";

const LARGEST = { maxBytes: LARGEST_PROJECT_FILE_BYTES };

export const tooLargeMessage = (relativePath: string, outcome: string) =>
  `File ${relativePath} is larger than ${LARGEST_PROJECT_FILE_BYTES / (1024 * 1024)} MB and ${outcome}`;

const relativeTo = (root: string, path: string) => {
  const base = root.replace(/[\\/]+$/, "");
  return path.startsWith(`${base}/`) ? path.slice(base.length + 1) : path;
};

/** A file past the largest size is declined by name, unread. */
function declineTooLarge(failure: unknown, root: string): unknown {
  if (!(failure instanceof FsError) || failure.code !== "EFBIG" || !failure.path) return failure;
  const path = relativeTo(root, failure.path);
  return new GitNativeError("FILE_TOO_LARGE", tooLargeMessage(path, "was not read"), { path, cause: failure });
}

/** The text of a file of the workspace folder `root`; one past the largest size fails with FILE_TOO_LARGE. */
export function readProjectText(fs: GitNativeFs, root: string, path: string): Promise<string> {
  return fs.readFile(path, LARGEST).catch((failure: unknown) => Promise.reject(declineTooLarge(failure, root)));
}

function readProjectTexts(fs: GitNativeFs, root: string, paths: string[]): Promise<string[]> {
  return fs.readFiles(paths, LARGEST).catch((failure: unknown) => Promise.reject(declineTooLarge(failure, root)));
}

// Entries the reader takes: links are never followed, so a project from
// someone else cannot make the reader show files from elsewhere.
const isPlainDirectory = (entry: NativeDirEntry) => entry.isDirectory && !entry.isSymlink;
const isPlainFile = (entry: NativeDirEntry) => !entry.isDirectory && !entry.isSymlink;

/** A folder as listed: which of its files the reader takes, and the folders below it. */
interface FolderListing {
  relative: string;
  fallbackName: string;
  hasMeta: boolean;
  requestNames: string[];
  folders: FolderListing[];
}

class Reader {
  /** The workspace's id, which the ids of entries whose files carry none are made from. */
  workspaceId = "";

  constructor(
    private readonly fs: GitNativeFs,
    private readonly root: string,
  ) {}

  path(relative: string): string {
    return resolveUnderRoot(this.root, relative, this.fs.join);
  }

  async document(relative: string): Promise<unknown> {
    const path = this.path(relative);
    return parseJson(await readProjectText(this.fs, this.root, path), path);
  }

  // Lists a folder and every folder below it; nothing is read yet.
  async listing(relative: string, fallbackName: string): Promise<FolderListing> {
    const entries = await this.fs.readDir(this.path(relative));
    const hasMeta = entries.some((entry) => entry.name === FOLDER_META_FILE && isPlainFile(entry));
    const requestNames: string[] = [];
    const folderNames: string[] = [];
    for (const entry of entries) {
      if (entry.name.startsWith(".") || entry.isSymlink) continue;
      if (entry.isDirectory) folderNames.push(entry.name);
      else if (entry.name !== FOLDER_META_FILE && entry.name.toLowerCase().endsWith(REQUEST_EXT)) requestNames.push(entry.name);
    }
    const folders: FolderListing[] = [];
    for (const name of folderNames) folders.push(await this.listing(`${relative}/${name}`, name));
    return { relative, fallbackName, hasMeta, requestNames, folders };
  }

  // Each folder's settings file, then its requests, then the folders below it.
  filesOf(listing: FolderListing, into: string[] = []): string[] {
    if (listing.hasMeta) into.push(`${listing.relative}/${FOLDER_META_FILE}`);
    for (const name of listing.requestNames) into.push(`${listing.relative}/${name}`);
    for (const folder of listing.folders) this.filesOf(folder, into);
    return into;
  }

  /**
   * Reads a folder tree whole. The files of all its folders are read in a
   * few host calls, a few hundred files each, and checked in the order
   * `filesOf` gives, so the first invalid document is the one met first.
   */
  async folder(relative: string, fallbackName: string): Promise<FolderNode> {
    const listing = await this.listing(relative, fallbackName);
    const texts = await readProjectTexts(this.fs, this.root, this.filesOf(listing).map((path) => this.path(path)));
    let next = 0;
    const build = (folder: FolderListing): FolderNode => {
      let meta: ZelkFolderMeta = {};
      if (folder.hasMeta) {
        const metaPath = `${folder.relative}/${FOLDER_META_FILE}`;
        const value = parseJson(texts[next++]!, this.path(metaPath));
        meta = validateDocument(zelkFolderMetaSchema, value === null ? {} : value, metaPath);
      }
      const requests = folder.requestNames.map((name) => this.request(folder.relative, name, parseJson(texts[next++]!, this.path(`${folder.relative}/${name}`))));
      const folders = folder.folders.map(build);
      return {
        id: meta.id ? meta.id : pathUid("fld", this.workspaceId, folder.relative),
        name: meta.name ?? folder.fallbackName,
        relativePath: folder.relative,
        seq: meta.seq ?? 0,
        meta: meta,
        folders: bySeqThenName(folders, (node) => node.seq, (node) => node.name),
        requests: bySeqThenName(requests, (node) => node.request.seq, (node) => node.name),
      };
    };
    return build(listing);
  }

  request(folder: string, fileName: string, value: unknown): RequestNode {
    return requestNode(this.workspaceId, `${folder}/${fileName}`, value);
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

/**
 * A request file as the reader takes it: its members over the defaults (an
 * id made from its path, its file name, GET), then checked.
 */
export function requestNode(workspaceId: string, relativePath: string, value: unknown): RequestNode {
  const fileName = relativePath.slice(relativePath.lastIndexOf("/") + 1);
  const defaults = { id: pathUid("req", workspaceId, relativePath), name: fileName.slice(0, -REQUEST_EXT.length), method: "GET" };
  const request = validateDocument(zelkRequestSchema, isPlainObject(value) ? overlay(defaults, value) : defaults, relativePath);
  return { id: request.id, name: request.name, relativePath, request };
}

export function emptyFolderNode(workspaceId: string): FolderNode {
  return { id: pathUid("fld", workspaceId, COLLECTIONS_DIR), name: COLLECTIONS_DIR, relativePath: COLLECTIONS_DIR, seq: 0, meta: {}, folders: [], requests: [] };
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
  reader.workspaceId = workspace.id;
  const collections = entry(COLLECTIONS_DIR);
  const collectionsRoot = collections && isPlainDirectory(collections) ? await reader.folder(COLLECTIONS_DIR, COLLECTIONS_DIR) : emptyFolderNode(workspace.id);
  const environmentsEntry = entry(ENVIRONMENTS_DIR);
  const environments = environmentsEntry && isPlainDirectory(environmentsEntry) ? await reader.environments() : [];
  return {
    source: { kind: "filesystem", rootPath, syncStatus: "synced", lastSyncedAt: Date.now() },
    workspace,
    collectionsRoot,
    environments,
  };
}
