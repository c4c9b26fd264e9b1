import {
  DEFAULT_GRAPHQL_VARIABLES,
  emptyScripts,
  formatFileSelection,
  graphqlBodyFromText,
  graphqlBodyToText,
  newId,
  type BodyType,
  type FormDataField,
  type GraphFolder,
  type GraphqlBody,
  type KeyValueEntry,
  type RequestAuth,
  type RequestDraft,
  type ScriptSet,
} from "../../foundation/model";
import { checkFolderTree } from "./folderTree";
import { isObject, jsonForValidation, listMember, member, parseImportJson, textOf, tryParseJson } from "./json";
import { emptyUrlWarning } from "./limits";
import { NATIVE_EXTENSION } from "./nativeFormat";
import type { CollectionImporter, ImportedRequest, ImportIssue, ImportResult, ImportWarning } from "./types";

export function isPostmanCollection(value: unknown): boolean {
  if (!isObject(value) || !Array.isArray(member(value, "item"))) return false;
  const info = member(value, "info");
  return info !== undefined && info !== null && info !== false && info !== 0 && info !== "";
}

export function looksLikeNativeExport(value: unknown): boolean {
  return isObject(value) && member(value, "app") === "Korvane" && typeof member(value, "version") === "number";
}

const enabledOf = (entry: unknown) => member(entry, "disabled") !== true;

/**
 * The URL with each path segment written `:name` replaced by the value of the
 * path variable of that name (a `{{reference}}` value stays for the send to
 * resolve); the names that have no value are given back to be warned about.
 */
export function substitutePathVariables(url: string, variables: unknown): { url: string; missing: string[] } {
  const values = new Map<string, string>();
  if (Array.isArray(variables)) {
    for (const entry of variables) {
      const key = textOf(member(entry, "key")) || textOf(member(entry, "id"));
      const value = member(entry, "value");
      if (key !== "" && typeof value === "string" && !values.has(key)) values.set(key, value);
    }
  }
  const cut = url.search(/[?#]/);
  const path = cut >= 0 ? url.slice(0, cut) : url;
  const missing: string[] = [];
  // The first piece is the host (or the reference standing for it), never a path variable.
  const segments = path.split("/").map((segment, index) => {
    if (index === 0 || segment.length < 2 || !segment.startsWith(":")) return segment;
    // An empty value leaves the segment as written, as Postman's runner sends it.
    const value = values.get(segment.slice(1));
    if (value !== undefined && value !== "") return value;
    if (!missing.includes(segment.slice(1))) missing.push(segment.slice(1));
    return segment;
  });
  return { url: segments.join("/") + (cut >= 0 ? url.slice(cut) : ""), missing };
}

export function postmanUrlToUrl(url: unknown): { url: string; params: KeyValueEntry[]; missingPathVariables: string[] } {
  if (url === undefined || url === null) return { url: "", params: [], missingPathVariables: [] };
  if (typeof url === "string") return { url, params: [], missingPathVariables: [] };
  const params = listMember(url, "query", "A URL's query").map((entry) => ({
    id: newId(),
    key: textOf(member(entry, "key")),
    value: textOf(member(entry, "value")),
    enabled: enabledOf(entry),
  }));
  const { url: text, missing } = substitutePathVariables(builtUrl(url), member(url, "variable"));
  return { url: text, params, missingPathVariables: missing };
}

// The `raw` text when the file has one, else the URL made of its parts; the query is in the rows.
function builtUrl(url: unknown): string {
  const raw = textOf(member(url, "raw"));
  if (raw !== "") return raw;
  const hostValue = member(url, "host");
  const host = Array.isArray(hostValue) ? hostValue.map(String).join(".") : textOf(hostValue);
  const pathValue = member(url, "path");
  const path = Array.isArray(pathValue) ? `/${pathValue.map((segment) => (isObject(segment) ? textOf(member(segment, "value")) : String(segment))).join("/")}` : textOf(pathValue);
  if (host === "") return path;
  // The file's scheme, else https; a host that starts with a reference gets
  // none, since the variable holds the scheme ("{{baseUrl}}" = "https://…").
  const protocol = textOf(member(url, "protocol")) || (host.startsWith("{{") ? "" : "https");
  const port = textOf(member(url, "port"));
  return `${protocol !== "" ? `${protocol}://` : ""}${host}${port !== "" ? `:${port}` : ""}${path}`;
}

/**
 * The header rows: from the list of entries, or from the header block the
 * schemas also allow as one text ("Name: value" a line, a line starting with
 * "//" disabled).
 */
export function postmanHeadersToEntries(headers: unknown): KeyValueEntry[] {
  if (headers === undefined || headers === null) return [];
  if (typeof headers === "string") return headerBlockToEntries(headers);
  if (!Array.isArray(headers)) throw new Error("A request's header must be a list or a text.");
  return headers.map((entry) => ({ id: newId(), key: textOf(member(entry, "key")), value: textOf(member(entry, "value")), enabled: enabledOf(entry) }));
}

function headerBlockToEntries(block: string): KeyValueEntry[] {
  const entries: KeyValueEntry[] = [];
  for (const line of block.split(/\r?\n/)) {
    const disabled = line.trimStart().startsWith("//");
    const text = disabled ? line.trimStart().slice(2) : line;
    const colon = text.indexOf(":");
    const key = (colon >= 0 ? text.slice(0, colon) : text).trim();
    if (key === "") continue;
    entries.push({ id: newId(), key, value: colon >= 0 ? text.slice(colon + 1).trim() : "", enabled: !disabled });
  }
  return entries;
}

export function toPathList(src: unknown): string[] {
  if (typeof src === "string") return src === "" ? [] : [src];
  if (Array.isArray(src)) return src.filter((path): path is string => typeof path === "string" && path !== "");
  return [];
}

export function postmanFormDataToFields(entries: readonly unknown[]): FormDataField[] {
  const fields: FormDataField[] = [];
  const fileFields = new Map<string, FormDataField>();
  for (const entry of entries) {
    const key = textOf(member(entry, "key"));
    if (member(entry, "type") === "file") {
      const paths = toPathList(member(entry, "src"));
      const earlier = fileFields.get(key);
      if (earlier) {
        const merged = [...(earlier.filePaths ?? [])];
        for (const path of paths) if (!merged.includes(path)) merged.push(path);
        if (merged.length > 0) earlier.filePaths = merged;
        earlier.value = formatFileSelection(merged);
        earlier.enabled = earlier.enabled && enabledOf(entry);
        continue;
      }
      const field: FormDataField = { id: newId(), key, type: "file", value: formatFileSelection(paths), enabled: enabledOf(entry) };
      if (paths.length > 0) field.filePaths = paths;
      fileFields.set(key, field);
      fields.push(field);
    } else {
      fields.push({ id: newId(), key, type: "text", value: textOf(member(entry, "value")), enabled: enabledOf(entry) });
    }
  }
  return fields;
}

export function graphqlVariablesText(value: unknown): string {
  if (value === undefined || value === null) return DEFAULT_GRAPHQL_VARIABLES;
  if (typeof value === "string") {
    if (value.trim() === "") return DEFAULT_GRAPHQL_VARIABLES;
    const parsed = tryParseJson(value);
    return parsed ? JSON.stringify(parsed.value, null, 2) : value;
  }
  try {
    return JSON.stringify(value, null, 2) ?? DEFAULT_GRAPHQL_VARIABLES;
  } catch {
    return DEFAULT_GRAPHQL_VARIABLES;
  }
}

// The URI component rule: everything but ASCII letters, digits and - _ . ! ~ * ' ( ) is encoded,
// except `{{name}}` references, which must stay readable for the send to fill them in.
const encodeComponent = (text: string) =>
  text
    .split(/(\{\{[^{}]+\}\})/)
    .map((piece, index) => (index % 2 === 1 ? piece : encodeURIComponent(piece)))
    .join("");

function postmanGraphqlBody(body: unknown): GraphqlBody {
  const graphql = member(body, "graphql");
  const query = textOf(member(graphql, "query"));
  const raw = textOf(member(body, "raw"));
  if (query === "") return graphqlBodyFromText(raw);
  const variables = member(graphql, "variables");
  const operation = textOf(member(graphql, "operationName")).trim();
  const result: GraphqlBody = { query, variables: graphqlVariablesText(variables), operationName: operation === "" ? null : operation, schemaSource: "none", transport: "http" };
  if (raw !== "" && (variables === undefined || variables === null || variables === "")) {
    const parsed = graphqlBodyFromText(raw);
    result.variables = parsed.variables;
    if (textOf(member(graphql, "operationName")) === "" && parsed.operationName) result.operationName = parsed.operationName;
  }
  return result;
}

/** What a raw body's language is sent as when the request names no Content-Type itself. */
const TEXT_LANGUAGE_TYPES: Record<string, string> = { "": "text/plain", text: "text/plain", javascript: "application/javascript" };

/**
 * The Content-Type a raw text body goes out with: the back end adds one for
 * JSON, XML and HTML bodies but none for text, so an imported text body names
 * its own, as it was sent before. Nothing for other bodies.
 */
export function postmanTextBodyType(body: unknown, headers: readonly KeyValueEntry[]): string | undefined {
  if (member(body, "mode") !== "raw" || textOf(member(body, "raw")) === "" || contentTypeOf(headers) !== undefined) return undefined;
  return TEXT_LANGUAGE_TYPES[textOf(member(member(member(body, "options"), "raw"), "language")).toLowerCase()];
}

const contentTypeOf = (headers: readonly KeyValueEntry[]) =>
  headers.find((header) => header.enabled && header.key.trim().toLowerCase() === "content-type")?.value.toLowerCase();

// Files without a language (v2.0 has none) say what the text is in their Content-Type header.
function languageOf(body: unknown, headers: readonly KeyValueEntry[]): string {
  const language = textOf(member(member(member(body, "options"), "raw"), "language")).toLowerCase();
  if (language !== "" || member(member(body, "options"), "raw") !== undefined) return language;
  const type = contentTypeOf(headers) ?? "";
  if (/[/+]json\b/.test(type)) return "json";
  if (/[/+]xml\b/.test(type)) return "xml";
  if (type.includes("/html")) return "html";
  return "";
}

export function postmanBodyToDraft(body: unknown, headers: readonly KeyValueEntry[] = []): Pick<RequestDraft, "bodyType" | "body" | "formDataFields" | "graphql"> {
  const plain = (bodyType: BodyType, text = "") => ({ bodyType, body: text, formDataFields: [] as FormDataField[] });
  if (body === undefined || body === null) return plain("none");
  const mode = member(body, "mode");
  const formdata = member(body, "formdata");
  // A form without any field is sent as no body at all, so it is imported as none.
  if (mode === "formdata" && Array.isArray(formdata)) return formdata.length === 0 ? plain("none") : { bodyType: "form-data", body: "", formDataFields: postmanFormDataToFields(formdata) };
  if (mode === "urlencoded") {
    const pairs = listMember(body, "urlencoded", "A urlencoded body")
      .filter((entry) => enabledOf(entry) && textOf(member(entry, "key")) !== "")
      .map((entry) => `${encodeComponent(textOf(member(entry, "key")))}=${encodeComponent(textOf(member(entry, "value")))}`);
    return pairs.length === 0 ? plain("none") : plain("x-www-form-urlencoded", pairs.join("&"));
  }
  if (mode === "graphql") {
    const graphql = postmanGraphqlBody(body);
    return { bodyType: "graphql", body: graphqlBodyToText(graphql), formDataFields: [], graphql };
  }
  const raw = textOf(member(body, "raw"));
  if (raw === "" || mode === "file") return plain("none");
  // The language says what the text is; without one it is plain text, as it is sent.
  const language = languageOf(body, headers);
  if (language === "xml") return plain("xml", raw);
  if (language === "html") return plain("html", raw);
  if (language === "json") return plain("json", raw);
  return plain("raw", raw);
}

/** The parameters of one auth type: the v2.1 list of {key, value}, or the v2.0 object of members. */
export function postmanAuthParams(auth: unknown, type: string): Array<{ key: string; value: unknown }> {
  const params = member(auth, type);
  if (Array.isArray(params)) return params.map((entry) => ({ key: textOf(member(entry, "key")), value: member(entry, "value") }));
  if (isObject(params)) return Object.keys(params).filter((key) => key !== "type").map((key) => ({ key, value: typeof params[key] === "string" ? params[key] : "" }));
  return [];
}

export function postmanAuthValue(params: Array<{ key: string; value: unknown }>, key: string): string {
  const found = params.find((param) => param.key === key);
  return found ? textOf(found.value) : "";
}

/** The Postman auth types the mapping below turns into an auth of this program. */
const MAPPED_AUTH_TYPES = new Set(["", "noauth", "bearer", "basic", "apikey", "oauth2"]);

/** An auth type the mapping does not cover ("digest", "oauth1", …), else nothing. */
export function unmappedAuthType(auth: unknown): string | undefined {
  const type = textOf(member(auth, "type"));
  return MAPPED_AUTH_TYPES.has(type) ? undefined : type;
}

export function postmanAuthToAuth(auth: unknown): RequestAuth {
  const type = textOf(member(auth, "type"));
  const params = postmanAuthParams(auth, type);
  const value = (key: string) => postmanAuthValue(params, key);
  switch (type) {
    case "bearer":
      return { type: "bearer", bearer: { token: value("token") } };
    case "basic":
      return { type: "basic", basic: { username: value("username"), password: value("password") } };
    case "apikey":
      return { type: "apikey", apikey: { key: value("key"), value: value("value"), addTo: value("in") === "query" ? "query" : "header" } };
    case "oauth2":
      return { type: "oauth2", oauth2: { accessToken: value("accessToken") || value("access_token") } };
    default:
      return { type: "none" };
  }
}

export function postmanEventsToScripts(events: unknown): ScriptSet {
  const scripts: ScriptSet = { ...emptyScripts };
  if (!Array.isArray(events)) return scripts;
  for (const event of events) {
    const exec = member(member(event, "script"), "exec");
    const text = Array.isArray(exec) ? exec.map((line) => (typeof line === "string" ? line : "")).join("\n") : textOf(exec);
    if (text.trim() === "") continue;
    const listen = member(event, "listen");
    if (listen === "prerequest") scripts.preRequest = text;
    else if (listen === "test") scripts.tests = scripts.tests === "" ? text : `${scripts.tests}\n\n${text}`;
  }
  return scripts;
}

// A variable is named by its `key`, or by its `id` in files that give none.
const variableKey = (entry: unknown) => textOf(member(entry, "key")) || textOf(member(entry, "id"));

export function postmanVariablesToEntries(variables: unknown): KeyValueEntry[] {
  if (variables === undefined || variables === null) return [];
  if (!Array.isArray(variables)) throw new Error("The collection's variable must be a list.");
  return variables
    .filter((entry) => enabledOf(entry) && variableKey(entry) !== "")
    .map((entry) => {
      const value = member(entry, "value");
      return { id: newId(), key: variableKey(entry), value: value === undefined || value === null ? "" : typeof value === "string" ? value : JSON.stringify(value), enabled: true };
    });
}

const hasEvents = (scripts: ScriptSet) => scripts.preRequest !== "" || scripts.postResponse !== "" || scripts.tests !== "";

/**
 * The settings a folder or the collection carries from the file, in the
 * columns of its row: its auth (Postman's "noauth" as none), its scripts and
 * its variables; nothing for members the file leaves out.
 */
function postmanFolderSettings(item: unknown): Partial<GraphFolder> {
  const settings: Partial<GraphFolder> = {};
  const auth = member(item, "auth");
  if (hasAuth(auth) && unmappedAuthType(auth) === undefined) {
    const mapped = postmanAuthToAuth(auth);
    settings.auth_type = mapped.type;
    settings.auth_json = JSON.stringify(mapped);
  }
  const scripts = postmanEventsToScripts(member(item, "event"));
  if (hasEvents(scripts)) settings.scripts_json = JSON.stringify(scripts);
  const variables = postmanVariablesToEntries(member(item, "variable"));
  if (variables.length > 0) settings.variables_json = JSON.stringify(variables);
  return settings;
}

/** An `auth` member that sets something: one with a type ("noauth" included). */
const hasAuth = (auth: unknown) => textOf(member(auth, "type")) !== "";

function unmappedAuthWarning(type: string, name: string, what: "Request" | "Folder" | "Collection") {
  const outcome = what === "Request" ? "it is sent without authentication" : "its requests are sent without it";
  return { path: name, message: `${what} "${name}" uses "${type}" authentication, which is not imported; ${outcome}.` };
}

/**
 * A request's auth: its own when it sets one; else "inherit" from the folder
 * or collection whose auth the file gives it, except that when that nearest
 * auth is Postman's "noauth" (or a type not imported) the request gets none,
 * since inheritance here walks past a folder without auth to the next one up.
 */
function requestAuth(own: unknown, nearest: unknown): RequestAuth {
  if (hasAuth(own)) return postmanAuthToAuth(own);
  if (!hasAuth(nearest)) return { type: "inherit" };
  const type = textOf(member(nearest, "type"));
  return type === "noauth" || unmappedAuthType(nearest) !== undefined ? { type: "none" } : { type: "inherit" };
}

// A name the database accepts: items without one are named by their kind.
function itemName(item: unknown, fallback: string): string {
  const name = member(item, "name");
  return typeof name === "string" ? name : fallback;
}

function toRequest(item: unknown, parentId: string, order: number, nearestAuth: unknown, warnings: ImportWarning[]): ImportedRequest {
  const request = member(item, "request");
  const name = itemName(item, "Untitled Request");
  // A request given as a text is its URL, sent with GET.
  const fields = isObject(request) ? request : typeof request === "string" ? { url: request } : {};
  const { url, params, missingPathVariables } = postmanUrlToUrl(member(fields, "url"));
  const ownAuth = member(fields, "auth");
  const unmapped = unmappedAuthType(ownAuth);
  if (unmapped !== undefined) warnings.push(unmappedAuthWarning(unmapped, name, "Request"));
  if (url.trim() === "") warnings.push(emptyUrlWarning(name));
  for (const missing of missingPathVariables) warnings.push({ path: name, message: `Request "${name}" has no value for the path variable ":${missing}".` });
  const body = member(fields, "body");
  if (member(body, "mode") === "file") warnings.push({ path: name, message: `Request "${name}" has a file body, which is not imported; it is sent without a body.` });
  const headers = postmanHeadersToEntries(member(fields, "header"));
  const textType = postmanTextBodyType(body, headers);
  if (textType) headers.push({ id: newId(), key: "Content-Type", value: textType, enabled: true });
  const method = textOf(member(fields, "method"));
  const draft: RequestDraft = {
    id: newId(),
    name,
    method: method === "" ? "GET" : method.toUpperCase(),
    url,
    params,
    headers,
    ...postmanBodyToDraft(body, headers),
    auth: requestAuth(ownAuth, nearestAuth),
    scripts: postmanEventsToScripts(member(item, "event")),
    collectionId: parentId,
  };
  return { id: draft.id, collection_id: parentId, name, draft, sort_order: order };
}

interface Walk {
  folders: GraphFolder[];
  requests: ImportedRequest[];
  warnings: ImportWarning[];
}

/**
 * Appends the folders, requests and warnings of an item list, depth first in
 * document order, without recursion. Sibling order values are the base plus
 * the position at the first level and the bare position below it, so every
 * value stays an exact integer however deep the folders go.
 */
export function postmanItemsToGraph(items: readonly unknown[], parentId: string, walk: Walk, orderBase: number, collectionAuth: unknown): void {
  // Each level knows the nearest auth above it: the collection's, or that of the closest folder that sets one.
  const stack: Array<{ items: readonly unknown[]; parentId: string; base: number; next: number; auth: unknown }> = [
    { items, parentId, base: orderBase, next: 0, auth: collectionAuth },
  ];
  while (stack.length > 0) {
    const level = stack[stack.length - 1];
    if (level.next >= level.items.length) {
      stack.pop();
      continue;
    }
    const index = level.next;
    level.next += 1;
    const item = level.items[index];
    const order = level.base + index;
    const children = member(item, "item");
    if (Array.isArray(children) && children.length > 0) {
      const name = itemName(item, "Untitled Folder");
      const folder: GraphFolder = { id: newId(), parent_id: level.parentId, name, sort_order: order, ...postmanFolderSettings(item) };
      const auth = member(item, "auth");
      const unmapped = unmappedAuthType(auth);
      if (unmapped !== undefined) walk.warnings.push(unmappedAuthWarning(unmapped, name, "Folder"));
      walk.folders.push(folder);
      stack.push({ items: children, parentId: folder.id, base: 0, next: 0, auth: hasAuth(auth) ? auth : level.auth });
    } else if (member(item, "request") !== undefined && member(item, "request") !== null) {
      walk.requests.push(toRequest(item, level.parentId, order, level.auth, walk.warnings));
    }
  }
}

function validate(text: string): ImportIssue[] {
  const read = jsonForValidation(text);
  if ("issue" in read) return [read.issue];
  const value = read.value;
  if (looksLikeNativeExport(value)) return [{ message: "This is a Korvane collection file.", suggestion: "Use Korvane import format instead." }];
  if (!isPostmanCollection(value)) return [{ message: "Not a valid Postman collection.", suggestion: "Ensure the file is a Postman Collection v2 or v2.1 export." }];
  return [];
}

function parse(text: string): ImportResult {
  const document = parseImportJson(text);
  const name = member(member(document, "info"), "name");
  const collectionName = typeof name === "string" ? name : "Imported Collection";
  // The collection's variables become its environment, not settings of its row.
  const { variables_json: _variables, ...settings } = postmanFolderSettings(document);
  const rootFolder: GraphFolder = { id: newId(), parent_id: null, name: collectionName, sort_order: Date.now(), ...settings };
  const walk: Walk = { folders: [], requests: [], warnings: [] };
  const unmapped = unmappedAuthType(member(document, "auth"));
  if (unmapped !== undefined) walk.warnings.push(unmappedAuthWarning(unmapped, collectionName, "Collection"));
  const items = member(document, "item");
  postmanItemsToGraph(Array.isArray(items) ? items : [], rootFolder.id, walk, Date.now(), member(document, "auth"));
  const checked = checkFolderTree({ rootFolder, folders: walk.folders, requests: walk.requests });
  return { rootFolder, folders: checked.folders, requests: checked.requests, variables: postmanVariablesToEntries(member(document, "variable")), warnings: walk.warnings };
}

export const postmanImporter: CollectionImporter = {
  id: "postman",
  name: "Postman",
  extensions: ["json"],
  detect(text, filename) {
    if (filename?.endsWith(NATIVE_EXTENSION)) return false;
    const parsed = tryParseJson(text);
    if (!parsed || looksLikeNativeExport(parsed.value)) return false;
    return isPostmanCollection(parsed.value);
  },
  validate,
  parse,
};
