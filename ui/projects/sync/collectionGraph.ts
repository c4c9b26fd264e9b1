import { folderRowToSettings, requestRowToDraft } from "../../foundation/db";
import type { FolderRecord, KeyValueEntry, RequestRecord } from "../../foundation/model";
import { COLLECTIONS_DIR, KORVANE_PROJECT_FORMAT_VERSION, compareNames, createUid, filenameFromName, requestFileName, type ZelkFolderMeta, type ZelkKv } from "../format";
import { requestDraftToZelk, type FolderNode, type RequestNode, type WorkspaceGraph } from "../workspace";

export const COLLECTION_NOT_FOUND = "Collection not found";

export interface CollectionGraphInput {
  rootCollectionId: string;
  folders: readonly FolderRecord[];
  requests: readonly RequestRecord[];
  projectPath: string;
  workspaceRootPath: string;
}

const REQUEST_EXT = /\.zelk$/i;

/** `name`, or the name with " (2)", " (3)", … before `extension`, whichever is still free in `taken` (letter case ignored). */
function freeName(name: string, extension: string, taken: Set<string>): string {
  const base = extension ? name.replace(REQUEST_EXT, "") : name;
  let candidate = name;
  for (let number = 2; taken.has(candidate.toLowerCase()); number += 1) candidate = `${base} (${number})${extension}`;
  taken.add(candidate.toLowerCase());
  return candidate;
}

const bySortThenName = <T extends { sort_order: number; name: string }>(rows: readonly T[]) =>
  [...rows].sort((a, b) => (a.sort_order ?? 0) - (b.sort_order ?? 0) || compareNames(a.name, b.name));

const kvToFile = (entry: KeyValueEntry): ZelkKv => ({ id: entry.id, key: entry.key, value: entry.value, enabled: entry.enabled, ...(entry.secret ? { secret: true } : {}) });

const AUTH_PARTS = ["bearer", "apikey", "basic", "oauth2", "jwt", "custom"] as const;

/** What a folder row's settings put into its `_folder.json`; empty settings are left out. */
function folderMeta(row: FolderRecord): ZelkFolderMeta {
  const settings = folderRowToSettings(row);
  const meta: ZelkFolderMeta = { id: row.id, name: row.name, seq: row.sort_order };
  if (settings.description) meta.description = settings.description;
  if (settings.headers.length > 0) meta.headers = settings.headers.map(kvToFile);
  if (settings.variables.length > 0) meta.variables = settings.variables.map(kvToFile);
  if (settings.postResponseVars.length > 0) {
    meta.postResponseVars = settings.postResponseVars.map(({ id, key, expr, enabled }) => ({ id, key, expr, enabled }));
  }
  if (settings.auth.type !== "none") {
    const auth: Record<string, unknown> = { type: settings.auth.type };
    for (const part of AUTH_PARTS) if (settings.auth[part] !== undefined) auth[part] = settings.auth[part];
    meta.auth = auth as ZelkFolderMeta["auth"];
  }
  const { preRequest, postResponse, tests } = settings.scripts;
  if ([preRequest, postResponse, tests].some((script) => (script ?? "").trim() !== "")) {
    meta.scripts = { preRequest: preRequest ?? "", postResponse: postResponse ?? "", tests: tests ?? "" };
  }
  const { defaultMethod, baseUrl } = settings.presets;
  if (defaultMethod || baseUrl) meta.presets = { ...(defaultMethod ? { defaultMethod } : {}), ...(baseUrl ? { baseUrl } : {}) };
  return meta;
}

function folderNode(row: FolderRecord, relativePath: string, folders: readonly FolderRecord[], requests: readonly RequestRecord[]): FolderNode {
  const takenFiles = new Set<string>();
  const requestNodes: RequestNode[] = bySortThenName(requests.filter((request) => request.collection_id === row.id)).map((request) => {
    const fileName = freeName(requestFileName(request.name), ".zelk", takenFiles);
    return {
      id: request.id,
      name: request.name,
      relativePath: `${relativePath}/${fileName}`,
      request: requestDraftToZelk(requestRowToDraft(request), { seq: request.sort_order }),
    };
  });
  const takenFolders = new Set<string>();
  const folderNodes = bySortThenName(folders.filter((folder) => folder.parent_id === row.id)).map((child) =>
    folderNode(child, `${relativePath}/${freeName(filenameFromName(child.name), "", takenFolders)}`, folders, requests),
  );
  return { id: row.id, name: row.name, relativePath, seq: row.sort_order, meta: folderMeta(row), folders: folderNodes, requests: requestNodes };
}

/** A collection of the database as a workspace graph, ready to be written into a project folder. */
export function sqliteCollectionToGraph({ rootCollectionId, folders, requests, projectPath, workspaceRootPath }: CollectionGraphInput): WorkspaceGraph {
  const root = folders.find((folder) => folder.id === rootCollectionId);
  if (!root) throw new Error(COLLECTION_NOT_FOUND);
  const now = Date.now();
  // The collection's own settings have no _folder.json: the collections folder stands for it.
  const collectionsRoot: FolderNode = { ...folderNode(root, COLLECTIONS_DIR, folders, requests), id: createUid("fld"), name: COLLECTIONS_DIR, meta: {} };
  const description = folderRowToSettings(root).description;
  return {
    source: { kind: "filesystem", rootPath: workspaceRootPath, projectPath, syncStatus: "synced", lastSyncedAt: now },
    workspace: {
      version: KORVANE_PROJECT_FORMAT_VERSION,
      id: root.id,
      name: root.name,
      ...(description ? { description } : {}),
      createdAt: new Date(root.created_at ? root.created_at : now).toISOString(),
      updatedAt: new Date(now).toISOString(),
    },
    collectionsRoot,
    environments: [],
  };
}
