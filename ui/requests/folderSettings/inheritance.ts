import type { FolderSettings, KeyValueEntry, PostResponseVar, RequestAuth, RequestDraft, ScriptSet } from "../../foundation/model";
import { setVariable } from "../variables";
import { folderRowToSettings, type FolderSettingsColumns } from "../../foundation/db";
import { evaluateJsonPath } from "./jsonPath";

/** A folder row as far as the chain reads it. */
export type ChainFolder = FolderSettingsColumns & { id: string; parent_id?: string | null };

export interface FolderChainEntry<F extends ChainFolder = ChainFolder> {
  folder: F;
  settings: FolderSettings;
}

/** The folder scripts of a chain, per kind, root first, blank texts left out. */
export interface FolderScripts {
  preRequest: string[];
  postResponse: string[];
  tests: string[];
}

const isBlank = (text: unknown): boolean => typeof text !== "string" || text.trim() === "";

// A folder row counts when it is enabled and its key is not blank.
const isCountingRow = (row: { enabled?: unknown; key?: unknown }): boolean => Boolean(row.enabled) && !isBlank(row.key);

/** An auth that decides something: neither none nor inherit. */
export function isAuthSet(auth: Pick<RequestAuth, "type"> | null | undefined): boolean {
  return !!auth && typeof auth.type === "string" && (auth.type as string) !== "" && auth.type !== "none" && auth.type !== "inherit";
}

/**
 * The folders from the root collection down to `folderId`, each with its
 * settings. The walk ends at a folder without a parent, at a parent that is
 * not listed, or at a folder met a second time.
 */
export function getFolderChain<F extends ChainFolder>(folderId: string | null | undefined, folders: readonly F[]): FolderChainEntry<F>[] {
  if (!folderId) return [];
  const byId = new Map<string, F>();
  for (const folder of folders) byId.set(folder.id, folder);
  const collected: F[] = [];
  const visited = new Set<string>();
  let current = byId.get(folderId);
  while (current && !visited.has(current.id)) {
    visited.add(current.id);
    collected.push(current);
    current = current.parent_id ? byId.get(current.parent_id) : undefined;
  }
  return collected.reverse().map((folder) => ({ folder, settings: folderRowToSettings(folder) }));
}

/**
 * One header per name (compared lower-cased): the deepest folder beats its
 * ancestors and the request beats every folder, while the header keeps the
 * position where its name first appeared. Disabled and blank rows are left out.
 */
export function mergeFolderHeaders(chain: readonly FolderChainEntry[], requestHeaders: readonly KeyValueEntry[]): KeyValueEntry[] {
  const merged = new Map<string, KeyValueEntry>();
  const take = (row: KeyValueEntry) => {
    if (isCountingRow(row)) merged.set(row.key.toLowerCase(), { ...row });
  };
  for (const entry of chain) entry.settings.headers.forEach(take);
  requestHeaders.forEach(take);
  return [...merged.values()];
}

/** A copy of the request's auth; for inherit, of the nearest folder auth that is set, else none. */
export function resolveInheritedAuth(chain: readonly FolderChainEntry[], auth: RequestAuth): RequestAuth {
  if (auth.type !== "inherit") return structuredClone(auth);
  for (let index = chain.length - 1; index >= 0; index -= 1) {
    const folderAuth = chain[index].settings.auth;
    if (isAuthSet(folderAuth)) return structuredClone(folderAuth);
  }
  return { type: "none" };
}

/** Folder variables, name as written → value; deeper folders overwrite their ancestors. */
export function mergeFolderVariables(chain: readonly FolderChainEntry[]): Record<string, string> {
  const merged: Record<string, string> = {};
  for (const entry of chain) {
    for (const row of entry.settings.variables) {
      if (!isCountingRow(row)) continue;
      setVariable(merged, row.key, typeof row.value === "string" ? row.value : String(row.value ?? ""));
    }
  }
  return merged;
}

export function collectFolderScripts(chain: readonly FolderChainEntry[]): FolderScripts {
  const scripts: FolderScripts = { preRequest: [], postResponse: [], tests: [] };
  for (const entry of chain) {
    for (const kind of ["preRequest", "postResponse", "tests"] as const) {
      const text = entry.settings.scripts[kind];
      if (!isBlank(text)) scripts[kind].push(text);
    }
  }
  return scripts;
}

/** The non-blank texts joined with one empty line between them. */
export function joinScripts(texts: readonly string[]): string {
  return texts.filter((text) => !isBlank(text)).join("\n\n");
}

/**
 * The one script text of each stage: before the request, the folders' scripts
 * run root first and the request's own last; after the response, the
 * request's own run first, then the folders' root first.
 */
export function joinStageScripts(folderScripts: FolderScripts, requestScripts: ScriptSet): ScriptSet {
  return {
    preRequest: joinScripts([...folderScripts.preRequest, requestScripts.preRequest]),
    postResponse: joinScripts([requestScripts.postResponse, ...folderScripts.postResponse]),
    tests: joinScripts([requestScripts.tests, ...folderScripts.tests]),
  };
}

export interface InheritedRequest {
  request: RequestDraft;
  folderVariables: Record<string, string>;
  folderScripts: FolderScripts;
}

export function applyFolderInheritance(request: RequestDraft, chain: readonly FolderChainEntry[]): InheritedRequest {
  return {
    request: {
      ...request,
      headers: mergeFolderHeaders(chain, request.headers),
      auth: resolveInheritedAuth(chain, request.auth),
      scripts: request.scripts ?? { preRequest: "", postResponse: "", tests: "" },
    },
    folderVariables: mergeFolderVariables(chain),
    folderScripts: collectFolderScripts(chain),
  };
}

/** The enabled extractors with a key and an expression, root first. */
export function collectPostResponseVars(chain: readonly FolderChainEntry[]): PostResponseVar[] {
  const extractors: PostResponseVar[] = [];
  for (const entry of chain) {
    for (const extractor of entry.settings.postResponseVars) {
      if (extractor.enabled && !isBlank(extractor.key) && !isBlank(extractor.expr)) extractors.push(extractor);
    }
  }
  return extractors;
}

/**
 * The variables the extractors lift out of a response body, in order, so a
 * later extractor of the same name wins; one that finds nothing sets nothing.
 */
export function extractPostResponseVariables(extractors: readonly PostResponseVar[], body: string): Record<string, string> {
  const extracted: Record<string, string> = {};
  for (const extractor of extractors) {
    const value = evaluateJsonPath(body, extractor.expr);
    if (value !== undefined) setVariable(extracted, extractor.key, value);
  }
  return extracted;
}

export interface ChainPresets {
  defaultMethod?: string;
  baseUrl?: string;
  hasAuth: boolean;
}

/** The defaults for a request created at the end of the chain; deeper folders win. */
export function getFolderPresets(chain: readonly FolderChainEntry[]): ChainPresets {
  const presets: ChainPresets = { hasAuth: false };
  for (const entry of chain) {
    const { defaultMethod, baseUrl } = entry.settings.presets;
    if (typeof defaultMethod === "string" && defaultMethod !== "") presets.defaultMethod = defaultMethod;
    if (typeof baseUrl === "string" && baseUrl.trim() !== "") presets.baseUrl = baseUrl.trim();
    if (isAuthSet(entry.settings.auth)) presets.hasAuth = true;
  }
  return presets;
}
