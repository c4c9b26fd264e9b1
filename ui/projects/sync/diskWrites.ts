import { draftToRequestRow } from "../../foundation/db";
import type { FolderRecord, RequestDraft, RequestRecord } from "../../foundation/model";
import type { AutoSaveOutcome, AutoSaveRequestArgs, CreateFolderOnDiskArgs, SaveRequestOnDiskArgs } from "./projectLayer";
import {
  FOLDER_META_FILE,
  REQUEST_EXT,
  createUid,
  filenameFromName,
  hasMember,
  isPlainObject,
  overlay,
  parseJson,
  resolveUnderRoot,
  serializeJson,
  suggestRequestRelativePath,
  type JsonObject,
} from "../format";
import { isMissingFailure, type GitNativeFs } from "../fs";
import { atomicWriteFile, ensureFolder, parseWorkspaceDir, readProjectText, requestDraftToZelk, requestFileDocument, type FolderNode } from "../workspace";
import { forgetGraph, noteWrittenRequest } from "./graphCache";
import { draftBaseOf, noteWrittenText } from "./lastRead";
import { folderRelativePath } from "./projectRows";
import { markSelfWrite } from "./selfWrites";

/** The relative path of a request in a read workspace: by its node's id or its document's, requests before subfolders. */
export function findRequestRelativePath(folder: FolderNode, requestId: string): string | null {
  for (const node of folder.requests) if (node.id === requestId || node.request.id === requestId) return node.relativePath;
  for (const child of folder.folders) {
    const found = findRequestRelativePath(child, requestId);
    if (found) return found;
  }
  return null;
}

/** A name for a new entry of a directory: the name, else "Name (2)", "Name (3)", … (letter case ignored). */
function freeName(name: string, taken: ReadonlySet<string>): string {
  if (!taken.has(name.toLowerCase())) return name;
  for (let number = 2; ; number += 1) {
    const candidate = `${name} (${number})`;
    if (!taken.has(candidate.toLowerCase())) return candidate;
  }
}

/**
 * The names of every entry of a directory, or none when it is missing. A new
 * file or folder takes none of them: an entry the reader skips (a link, a
 * pipe) still holds its name, and writing there would replace it.
 */
async function takenNames(fs: GitNativeFs, directory: string): Promise<string[]> {
  try {
    return (await fs.readDir(directory)).map((entry) => entry.name);
  } catch (failure) {
    if (isMissingFailure(failure)) return [];
    throw failure;
  }
}

export async function createFolderOnDisk(fs: GitNativeFs, { name, parentId, folders, workspaceRootPath, workspaceId }: CreateFolderOnDiskArgs): Promise<FolderRecord> {
  const parent = folderRelativePath(folders, parentId);
  const existing = await takenNames(fs, resolveUnderRoot(workspaceRootPath, parent, fs.join));
  const directory = freeName(filenameFromName(name), new Set(existing.map((entry) => entry.toLowerCase())));
  const relative = `${parent}/${directory}`;
  const path = resolveUnderRoot(workspaceRootPath, relative, fs.join);
  await ensureFolder(fs, workspaceRootPath, path);
  const id = createUid("fld");
  const now = Date.now();
  const written = name.trim() || directory;
  const metaPath = fs.join(path, FOLDER_META_FILE);
  await atomicWriteFile(fs, metaPath, serializeJson({ id, name: written, seq: now }), workspaceRootPath);
  // The new folder and its settings file are the page's own change.
  markSelfWrite([path, metaPath]);
  forgetGraph();
  return {
    id,
    workspace_id: workspaceId,
    parent_id: parentId,
    name: written,
    sort_order: now,
    created_at: now,
    updated_at: now,
    source_kind: "filesystem",
    source_path: relative,
    sync_status: "dirty",
  };
}

// Members a save leaves as the file has them: the draft does not carry them.
const KEPT_FROM_FILE = ["seq", "description", "variables", "source", "createdAt"];

/**
 * The document a save writes: the draft's members laid over the file's, so
 * that what the editor does not show (order, description, variables, where a
 * scanned request came from, creation time, members of newer versions) stays.
 */
export function mergeRequestDocument(existing: JsonObject | null, draft: RequestDraft, updatedAt: string): JsonObject {
  const fresh = requestFileDocument(requestDraftToZelk(draft, { updatedAt }));
  if (!existing) return fresh;
  const over: JsonObject = overlay({}, fresh);
  for (const key of KEPT_FROM_FILE) if (hasMember(existing, key)) delete over[key];
  const merged = overlay(existing, over);
  // The file shows a favourite only while it is one.
  if (!hasMember(fresh, "favorite") && hasMember(merged, "favorite")) delete merged.favorite;
  return merged;
}

function requestRow(draft: RequestDraft, document: JsonObject, collectionId: string | null, relativePath: string): RequestRecord {
  const id = String(document.id);
  const name = String(document.name);
  return {
    ...draftToRequestRow({ ...draft, id, name }, collectionId),
    id,
    collection_id: collectionId,
    updated_at: Date.now(),
    source_kind: "filesystem",
    source_path: relativePath,
    sync_status: "dirty",
  };
}

/** Reads a request file as a JSON object; null when it is missing or holds no object. */
async function readRequestFile(fs: GitNativeFs, root: string, path: string): Promise<{ text: string; document: JsonObject | null } | null> {
  let text: string;
  try {
    text = await readProjectText(fs, root, path);
  } catch (failure) {
    if (isMissingFailure(failure)) return null;
    throw failure;
  }
  let value: unknown;
  try {
    value = parseJson(text, path);
  } catch {
    value = null;
  }
  return { text, document: isPlainObject(value) ? value : null };
}

async function writeRequest(fs: GitNativeFs, root: string, relativePath: string, existing: JsonObject | null, args: SaveRequestOnDiskArgs): Promise<RequestRecord> {
  const path = resolveUnderRoot(root, relativePath, fs.join);
  const document = mergeRequestDocument(existing, args.request, new Date().toISOString());
  const text = serializeJson(document);
  await atomicWriteFile(fs, path, text, root);
  noteWrittenText(path, text);
  noteWrittenRequest(root, relativePath, document);
  return requestRow(args.request, document, args.collectionId, relativePath);
}

/** Saves a request into its project folder: its own file when it has one, else a new file in its folder's directory. */
export async function saveRequestOnDisk(fs: GitNativeFs, args: SaveRequestOnDiskArgs): Promise<RequestRecord> {
  const root = args.workspaceRootPath;
  const graph = await parseWorkspaceDir(fs, root);
  const directory = folderRelativePath(args.folders, args.collectionId);
  let relativePath = findRequestRelativePath(graph.collectionsRoot, args.request.id);
  if (!relativePath) {
    const names = await takenNames(fs, resolveUnderRoot(root, directory, fs.join));
    relativePath = suggestRequestRelativePath(directory, args.request.name || "Untitled", names);
  }
  const existing = await readRequestFile(fs, root, resolveUnderRoot(root, relativePath, fs.join));
  return writeRequest(fs, root, relativePath, existing?.document ?? null, args);
}

/**
 * An autosave: the request's own file, found by its path, is replaced only
 * when it still holds what the tab's draft rests on (what the page last read
 * into the tab or wrote); a file someone else changed meanwhile is left
 * alone unless the user chose to overwrite it. A request without a file on
 * disk is saved as a new one.
 */
export async function autoSaveRequest(fs: GitNativeFs, args: AutoSaveRequestArgs): Promise<AutoSaveOutcome> {
  const root = args.workspaceRootPath;
  if (args.sourcePath && args.sourcePath.toLowerCase().endsWith(REQUEST_EXT)) {
    const path = resolveUnderRoot(root, args.sourcePath, fs.join);
    const current = await readRequestFile(fs, root, path);
    if (current) {
      const known = draftBaseOf(path, args.tabId);
      if (!args.overwrite && known !== undefined && known !== current.text) return { kind: "changedOnDisk" };
      return { kind: "written", row: await writeRequest(fs, root, args.sourcePath, current.document, args) };
    }
  }
  return { kind: "written", row: await saveRequestOnDisk(fs, args) };
}
