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

export function postmanUrlToUrl(url: unknown): { url: string; params: KeyValueEntry[] } {
  if (url === undefined || url === null) return { url: "", params: [] };
  if (typeof url === "string") return { url, params: [] };
  const params = listMember(url, "query", "A URL's query").map((entry) => ({
    id: newId(),
    key: textOf(member(entry, "key")),
    value: textOf(member(entry, "value")),
    enabled: enabledOf(entry),
  }));
  const raw = textOf(member(url, "raw"));
  if (raw !== "") return { url: raw, params };
  const hostValue = member(url, "host");
  const host = Array.isArray(hostValue) ? hostValue.map(String).join(".") : textOf(hostValue);
  const pathValue = member(url, "path");
  const path = Array.isArray(pathValue) ? `/${pathValue.map((segment) => (isObject(segment) ? textOf(member(segment, "value")) : String(segment))).join("/")}` : textOf(pathValue);
  return { url: host !== "" ? `https://${host}${path}` : path, params };
}

export function postmanHeadersToEntries(headers: unknown): KeyValueEntry[] {
  if (headers === undefined || headers === null) return [];
  // v2.0 also allows the header block as one text; the Part reads lists only.
  if (!Array.isArray(headers)) throw new Error("A request's header must be a list.");
  return headers.map((entry) => ({ id: newId(), key: textOf(member(entry, "key")), value: textOf(member(entry, "value")), enabled: enabledOf(entry) }));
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

// The URI component rule: everything but ASCII letters, digits and - _ . ! ~ * ' ( ) is encoded.
const encodeComponent = (text: string) => encodeURIComponent(text);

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

export function postmanBodyToDraft(body: unknown): Pick<RequestDraft, "bodyType" | "body" | "formDataFields" | "graphql"> {
  const plain = (bodyType: BodyType, text = "") => ({ bodyType, body: text, formDataFields: [] as FormDataField[] });
  if (body === undefined || body === null) return plain("none");
  const mode = member(body, "mode");
  const formdata = member(body, "formdata");
  if (mode === "formdata" && Array.isArray(formdata)) return { bodyType: "form-data", body: "", formDataFields: postmanFormDataToFields(formdata) };
  if (mode === "urlencoded") {
    const pairs = listMember(body, "urlencoded", "A urlencoded body")
      .filter((entry) => enabledOf(entry) && textOf(member(entry, "key")) !== "")
      .map((entry) => `${encodeComponent(textOf(member(entry, "key")))}=${encodeComponent(textOf(member(entry, "value")))}`);
    return plain("x-www-form-urlencoded", pairs.join("&"));
  }
  if (mode === "graphql") {
    const graphql = postmanGraphqlBody(body);
    return { bodyType: "graphql", body: graphqlBodyToText(graphql), formDataFields: [], graphql };
  }
  const raw = textOf(member(body, "raw"));
  if (raw === "") return plain("none");
  const language = textOf(member(member(member(body, "options"), "raw"), "language")).toLowerCase();
  if (language === "xml") return plain("xml", raw);
  if (language === "html") return plain("html", raw);
  if (mode === "raw" || language === "json") return plain("json", raw);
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

export function postmanVariablesToEntries(variables: unknown): KeyValueEntry[] {
  if (variables === undefined || variables === null) return [];
  if (!Array.isArray(variables)) throw new Error("The collection's variable must be a list.");
  return variables
    .filter((entry) => enabledOf(entry) && textOf(member(entry, "key")) !== "")
    .map((entry) => {
      const value = member(entry, "value");
      return { id: newId(), key: textOf(member(entry, "key")), value: value === undefined || value === null ? "" : typeof value === "string" ? value : JSON.stringify(value), enabled: true };
    });
}

// A name the database accepts: items without one are named by their kind.
function itemName(item: unknown, fallback: string): string {
  const name = member(item, "name");
  return typeof name === "string" ? name : fallback;
}

function toRequest(item: unknown, parentId: string, order: number, collectionAuth: unknown, warnings: ImportWarning[]): ImportedRequest {
  const request = member(item, "request");
  const name = itemName(item, "Untitled Request");
  const fields = isObject(request) ? request : {};
  const { url, params } = postmanUrlToUrl(member(fields, "url"));
  const ownAuth = member(fields, "auth");
  const auth = textOf(member(ownAuth, "type")) !== "" ? postmanAuthToAuth(ownAuth) : postmanAuthToAuth(collectionAuth);
  if (url.trim() === "") warnings.push(emptyUrlWarning(name));
  const method = textOf(member(fields, "method"));
  const draft: RequestDraft = {
    id: newId(),
    name,
    method: method === "" ? "GET" : method.toUpperCase(),
    url,
    params,
    headers: postmanHeadersToEntries(member(fields, "header")),
    ...postmanBodyToDraft(member(fields, "body")),
    auth,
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
  const stack: Array<{ items: readonly unknown[]; parentId: string; base: number; next: number }> = [{ items, parentId, base: orderBase, next: 0 }];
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
      const folder: GraphFolder = { id: newId(), parent_id: level.parentId, name: itemName(item, "Untitled Folder"), sort_order: order };
      walk.folders.push(folder);
      stack.push({ items: children, parentId: folder.id, base: 0, next: 0 });
    } else if (member(item, "request") !== undefined && member(item, "request") !== null) {
      walk.requests.push(toRequest(item, level.parentId, order, collectionAuth, walk.warnings));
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
  const rootFolder: GraphFolder = { id: newId(), parent_id: null, name: typeof name === "string" ? name : "Imported Collection", sort_order: Date.now() };
  const walk: Walk = { folders: [], requests: [], warnings: [] };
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
