import type { FolderRecord, RequestRecord } from "../../foundation/model";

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

/**
 * The items with the fields a search compares already in the case it compares
 * them in, so that a keystroke over many requests only compares.
 */
export interface PreparedRequestSearch {
  items: readonly RequestSearchItem[];
  /** Per item, the method in upper case. */
  methods: readonly string[];
  /** Per item, its name, URL, method and folder path in lower case, in that order. */
  fields: readonly string[];
}

export function prepareRequestSearch(items: readonly RequestSearchItem[]): PreparedRequestSearch {
  const methods: string[] = new Array(items.length);
  const fields: string[] = new Array(items.length * 4);
  items.forEach((item, index) => {
    methods[index] = item.method.toUpperCase();
    fields[index * 4] = item.name.toLowerCase();
    fields[index * 4 + 1] = item.url.toLowerCase();
    fields[index * 4 + 2] = item.method.toLowerCase();
    fields[index * 4 + 3] = item.folderPath.toLowerCase();
  });
  return { items, methods, fields };
}

/** The indexes of the prepared items a parsed search lists, looking only at `within` when given. */
function matchingIndexes({ items, methods, fields }: PreparedRequestSearch, { method, text }: ParsedRequestSearch, within: readonly number[] | null): number[] {
  const shown: number[] = [];
  const test = (index: number) => {
    const at = index * 4;
    const matches =
      (method === null || methods[index] === method) &&
      (text === "" || fields[at].includes(text) || fields[at + 1].includes(text) || fields[at + 2].includes(text));
    // The folder-path test ignores the method filter on purpose: a folder named
    // after the text lists everything inside it.
    if (matches || (text !== "" && fields[at + 3].includes(text))) shown.push(index);
  };
  if (within) within.forEach(test);
  else for (let index = 0; index < items.length; index += 1) test(index);
  return shown;
}

const REMEMBERED_SEARCHES = 16;

/**
 * A filter over prepared items that remembers its last results: a text that
 * contains an earlier one (same method filter) can only list fewer items, so
 * typing on narrows the earlier list, and deleting back finds it again.
 */
export function requestSearchFilter(prepared: PreparedRequestSearch): (search: string) => RequestSearchItem[] {
  const recent = new Map<string, { parsed: ParsedRequestSearch; indexes: number[]; shown: RequestSearchItem[] }>();
  return (search) => {
    if (search.trim() === "") return [...prepared.items];
    const parsed = parseRequestSearch(search);
    const key = `${parsed.method ?? ""}\n${parsed.text}`;
    const known = recent.get(key);
    if (known) {
      recent.delete(key);
      recent.set(key, known);
      return known.shown;
    }
    // A method-only list says nothing about folder paths, which a text also searches.
    let within: number[] | null = null;
    for (const entry of recent.values()) {
      const narrows = entry.parsed.method === parsed.method && entry.parsed.text !== "" && parsed.text.includes(entry.parsed.text);
      if (narrows && (within === null || entry.indexes.length < within.length)) within = entry.indexes;
    }
    const indexes = matchingIndexes(prepared, parsed, within);
    const shown = indexes.map((index) => prepared.items[index]);
    recent.set(key, { parsed, indexes, shown });
    if (recent.size > REMEMBERED_SEARCHES) recent.delete(recent.keys().next().value!);
    return shown;
  };
}

export function filterRequestSearchItems(items: readonly RequestSearchItem[], search: string): RequestSearchItem[] {
  return requestSearchFilter(prepareRequestSearch(items))(search);
}
