import type { FolderRecord, RequestRecord } from "../model";

/** One row of the flat request list. */
export interface RequestSearchItem {
  id: string;
  name: string;
  method: string;
  url: string;
  /** The request's `collection_id`. */
  folderId: string | null;
  folderPath: string;
}

export interface ParsedRequestSearch {
  method: string | null;
  text: string;
}

// "method:" at the start or after whitespace, followed by at least one non-space.
const METHOD_TOKEN = /(^|\s+)method:(\S+)/i;

export function parseRequestSearch(search: string): ParsedRequestSearch {
  const trimmed = search.trim();
  if (trimmed === "") return { method: null, text: "" };
  const match = METHOD_TOKEN.exec(trimmed);
  if (!match) return { method: null, text: trimmed.toLowerCase() };
  const rest = trimmed.slice(0, match.index) + " " + trimmed.slice(match.index + match[0].length);
  return { method: match[2].toUpperCase(), text: rest.trim().toLowerCase() };
}

export function requestMatchesSearch(method: string, name: string, url: string, search: string): boolean {
  const parsed = parseRequestSearch(search);
  return matchesParsed(method, name, url, parsed);
}

function matchesParsed(method: string, name: string, url: string, parsed: ParsedRequestSearch): boolean {
  if (parsed.method !== null && method.toUpperCase() !== parsed.method) return false;
  if (parsed.text === "") return true;
  return [name, url, method].some((field) => field.toLowerCase().includes(parsed.text));
}

/**
 * Each folder's path from its collection down to itself. Stored parent links
 * may point at a folder that is gone or loop back; the walk stops at either.
 */
export function folderPathsById(folders: readonly Pick<FolderRecord, "id" | "parent_id" | "name">[]): Map<string, string> {
  const byId = new Map(folders.map((folder) => [folder.id, folder]));
  const paths = new Map<string, string>();
  for (const folder of folders) {
    const names: string[] = [];
    const seen = new Set<string>();
    let current: (typeof folders)[number] | undefined = folder;
    while (current && !seen.has(current.id)) {
      seen.add(current.id);
      names.push(current.name);
      current = current.parent_id ? byId.get(current.parent_id) : undefined;
    }
    paths.set(folder.id, names.reverse().join(" / "));
  }
  return paths;
}

export function toRequestSearchItems(
  requests: readonly RequestRecord[],
  folders: readonly Pick<FolderRecord, "id" | "parent_id" | "name">[],
): RequestSearchItem[] {
  const paths = folderPathsById(folders);
  return requests.map((request) => ({
    id: request.id,
    name: request.name,
    method: request.method,
    url: request.url,
    folderId: request.collection_id,
    folderPath: request.collection_id ? (paths.get(request.collection_id) ?? "") : "",
  }));
}

export function filterRequestSearchItems(items: readonly RequestSearchItem[], search: string): RequestSearchItem[] {
  if (search.trim() === "") return [...items];
  const parsed = parseRequestSearch(search);
  // The folder-path test ignores the method filter on purpose: a folder named
  // after the text lists everything inside it.
  return items.filter(
    (item) =>
      matchesParsed(item.method, item.name, item.url, parsed) || (parsed.text !== "" && item.folderPath.toLowerCase().includes(parsed.text)),
  );
}
