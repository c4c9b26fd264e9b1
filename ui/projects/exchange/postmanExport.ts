import { folderRowToSettings, IMPORTED_ENVIRONMENT_NAME } from "../../foundation/db";
import {
  formFieldFilePaths,
  getGraphqlBody,
  graphqlBodyToText,
  parseStoredBody,
  type GraphFolder,
  type CollectionGraphRequest,
  type KeyValueEntry,
  type RequestAuth,
  type RequestDraft,
  type ScriptSet,
} from "../../foundation/model";
import { blankAuthSecrets, blankSecretVariables } from "./drafts";
import { blankFolderAuth } from "./folderSettings";
import type { CollectionExporter, ExportInput } from "./types";

export const POSTMAN_SCHEMA_V21 = "https://schema.getpostman.com/json/collection/v2.1.0/collection.json";

type PostmanAuth = { type: string; [parameters: string]: unknown };

const param = (key: string, value: string | undefined) => ({ key, value: value ?? "", type: "string" });

/** The `auth` member; "noauth" for a request that sends none, "inherit" when the member is left out. */
export function authToPostmanAuth(auth: RequestAuth | undefined): PostmanAuth | { type: "inherit" } {
  switch (auth?.type) {
    case "bearer":
      return { type: "bearer", bearer: [param("token", auth.bearer?.token)] };
    case "basic":
      return { type: "basic", basic: [param("username", auth.basic?.username), param("password", auth.basic?.password)] };
    case "apikey":
      return {
        type: "apikey",
        apikey: [param("key", auth.apikey?.key), param("value", auth.apikey?.value), param("in", auth.apikey?.addTo === "query" ? "query" : "header")],
      };
    case "oauth2":
      return { type: "oauth2", oauth2: [param("accessToken", auth.oauth2?.accessToken)] };
    case "none":
      // Left out, the member means "inherit the collection's" to a Postman reader.
      return { type: "noauth" };
    default:
      return { type: "inherit" };
  }
}

/**
 * Percent-decodes the escapes of a text that form UTF-8; a "%" that starts no
 * escape (as in "50%") and a broken sequence stay as written.
 */
export function decodeComponent(text: string): string {
  return text.replace(/(?:%[0-9A-Fa-f]{2})+/g, (run) => {
    try {
      return decodeURIComponent(run);
    } catch {
      return run.replace(/%[0-9A-Fa-f]{2}/g, (escape) => {
        const byte = parseInt(escape.slice(1), 16);
        return byte < 0x80 ? String.fromCharCode(byte) : escape;
      });
    }
  });
}

const scriptLines = (text: string) => text.split(/\r?\n/);
const isBlank = (text: string | undefined) => (text ?? "").trim() === "";

/**
 * The `event` list of scripts: the pre-request script as "prerequest", the
 * post-response and test scripts (run one after the other here) as one
 * "test"; nothing when every script is blank.
 */
export function scriptsToPostmanEvents(scripts: Partial<ScriptSet> | undefined): unknown[] | undefined {
  const events: unknown[] = [];
  if (!isBlank(scripts?.preRequest)) events.push({ listen: "prerequest", script: { type: "text/javascript", exec: scriptLines(scripts!.preRequest!) } });
  const tests = [scripts?.postResponse, scripts?.tests].filter((text): text is string => !isBlank(text)).join("\n\n");
  if (tests !== "") events.push({ listen: "test", script: { type: "text/javascript", exec: scriptLines(tests) } });
  return events.length > 0 ? events : undefined;
}

/**
 * A folder's or the collection's own settings as item members: its scripts
 * as `event`, its auth as `auth`. A folder without auth writes none, so the
 * Postman reader looks further up as this program does.
 */
function folderMembers(folder: GraphFolder, withVariables: boolean): Record<string, unknown> {
  const settings = folderRowToSettings(folder);
  const members: Record<string, unknown> = {};
  const event = scriptsToPostmanEvents(settings.scripts);
  if (event) members.event = event;
  const auth = authToPostmanAuth(settings.auth);
  if (auth.type !== "inherit" && auth.type !== "noauth") members.auth = auth;
  const variables = settings.variables.filter((entry) => typeof entry.key === "string" && entry.key !== "");
  if (withVariables && variables.length > 0) members.variable = variables.map((entry) => ({ key: entry.key, value: entry.value, disabled: !entry.enabled }));
  return members;
}

export function draftBodyToPostmanBody(draft: RequestDraft): Record<string, unknown> | undefined {
  const stored = parseStoredBody(draft.bodyType, draft.bodyType === "form-data" ? JSON.stringify(draft.formDataFields ?? []) : (draft.body ?? ""));
  const body = stored.body;
  switch (draft.bodyType) {
    case "none":
      return undefined;
    case "form-data":
      return {
        mode: "formdata",
        formdata: stored.formDataFields.map((field) => {
          if (field.type !== "file") return { key: field.key, value: field.value, type: "text", disabled: !field.enabled };
          const paths = formFieldFilePaths(field);
          return { key: field.key, type: "file", src: paths.length === 0 ? undefined : paths.length === 1 ? paths[0] : paths, disabled: !field.enabled };
        }),
      };
    case "x-www-form-urlencoded":
      return {
        mode: "urlencoded",
        urlencoded: (draft.body ?? "")
          .split("&")
          .filter((piece) => piece !== "")
          .map((piece) => {
            const cut = piece.indexOf("=");
            return cut < 0 ? { key: decodeComponent(piece), value: "" } : { key: decodeComponent(piece.slice(0, cut)), value: decodeComponent(piece.slice(cut + 1)) };
          }),
      };
    case "graphql": {
      const graphql = getGraphqlBody(draft)!;
      const operationName = graphql.operationName ?? "";
      return { mode: "graphql", raw: graphqlBodyToText(graphql), graphql: { query: graphql.query, variables: graphql.variables, operationName: operationName === "" ? undefined : operationName } };
    }
    case "xml":
    case "html":
    case "json":
      return { mode: "raw", raw: body, options: { raw: { language: draft.bodyType } } };
    default:
      return { mode: "raw", raw: body };
  }
}

/**
 * The parts of a URL text a Postman reader builds its request from. Readers
 * rebuild the address from these members rather than from `raw`, so an object
 * holding only `raw` and `query` would send to an empty host.
 */
export function postmanUrlParts(url: string): { protocol?: string; host?: string[]; port?: string; path?: string[] } {
  const match = /^(?:([A-Za-z][A-Za-z0-9+.-]*):\/\/)?([^/?#]*)([^?#]*)/.exec(url.trim())!;
  const [, protocol, authority, path] = match;
  const parts: { protocol?: string; host?: string[]; port?: string; path?: string[] } = {};
  if (protocol) parts.protocol = protocol;
  const hostPort = authority.slice(authority.lastIndexOf("@") + 1);
  const portMatch = /^(\[[^\]]*\]|[^:]*)(?::(.*))?$/.exec(hostPort)!;
  if (portMatch[1] !== "") parts.host = portMatch[1].startsWith("[") ? [portMatch[1]] : portMatch[1].split(".");
  if (portMatch[2] !== undefined && portMatch[2] !== "") parts.port = portMatch[2];
  if (path !== "") parts.path = path.replace(/^\//, "").split("/");
  return parts;
}

function postmanUrl(draft: RequestDraft): unknown {
  const query = (draft.params ?? []).filter((entry) => entry.enabled && entry.key !== "");
  if (query.length === 0) return draft.url;
  return { raw: draft.url, ...postmanUrlParts(draft.url), query: query.map((entry) => ({ key: entry.key, value: entry.value, disabled: false })) };
}

export function draftToPostmanRequest(draft: RequestDraft): Record<string, unknown> {
  const request: Record<string, unknown> = {
    method: draft.method,
    header: (draft.headers ?? []).map((entry) => ({ key: entry.key, value: entry.value, disabled: !entry.enabled })),
    url: postmanUrl(draft),
  };
  const body = draftBodyToPostmanBody(draft);
  if (body) request.body = body;
  const auth = authToPostmanAuth(draft.auth);
  if (auth.type !== "inherit") request.auth = auth;
  return request;
}

// Postman drops the body of these methods unless the item says otherwise; here it is sent.
const PRUNED_METHODS = new Set(["GET", "HEAD", "COPY", "PURGE", "UNLOCK"]);

/** The item member that has Postman send a body these methods would lose there. */
export function keepsBodyOf(request: Record<string, unknown>): { protocolProfileBehavior?: { disableBodyPruning: true } } {
  return request.body !== undefined && PRUNED_METHODS.has(String(request.method).toUpperCase()) ? { protocolProfileBehavior: { disableBodyPruning: true } } : {};
}

/** The item list of one folder, folders first; walked with an explicit stack. */
export function graphToPostmanItems(parentId: string, folders: readonly GraphFolder[], requests: readonly CollectionGraphRequest[]): unknown[] {
  const childFolders = new Map<string, GraphFolder[]>();
  for (const folder of folders) {
    if (folder.parent_id == null) continue;
    const list = childFolders.get(folder.parent_id) ?? [];
    list.push(folder);
    childFolders.set(folder.parent_id, list);
  }
  const childRequests = new Map<string, CollectionGraphRequest[]>();
  for (const request of requests) {
    if (request.collection_id == null) continue;
    const list = childRequests.get(request.collection_id) ?? [];
    list.push(request);
    childRequests.set(request.collection_id, list);
  }
  const top: unknown[] = [];
  const pending: Array<{ id: string; into: unknown[] }> = [{ id: parentId, into: top }];
  const visited = new Set<string>();
  while (pending.length > 0) {
    const { id, into } = pending.pop()!;
    if (visited.has(id)) continue;
    visited.add(id);
    for (const folder of childFolders.get(id) ?? []) {
      const item: unknown[] = [];
      into.push({ name: folder.name, item, ...folderMembers(folder, true) });
      pending.push({ id: folder.id, into: item });
    }
    for (const request of childRequests.get(id) ?? []) {
      const event = scriptsToPostmanEvents(request.draft.scripts);
      const postmanRequest = draftToPostmanRequest(request.draft);
      into.push({ name: request.draft.name, ...(event ? { event } : {}), request: postmanRequest, ...keepsBodyOf(postmanRequest) });
    }
  }
  return top;
}

type EnvironmentEntry = { id?: unknown; name?: unknown; variables?: unknown };

/**
 * The collection's variables as the format has them, one per name: the
 * graph's own, the collection's settings variables, then those of its active
 * environment (else of its "Imported Variables" one), a later one winning.
 */
export function collectionVariables(data: ExportInput["data"], activeEnvironmentId: string | null | undefined): KeyValueEntry[] {
  const environments = (data.environments ?? []) as EnvironmentEntry[];
  const chosen = environments.find((environment) => activeEnvironmentId != null && environment.id === activeEnvironmentId) ?? environments.find((environment) => environment.name === IMPORTED_ENVIRONMENT_NAME);
  const sources = [data.variables ?? [], folderRowToSettings(data.rootFolder).variables, Array.isArray(chosen?.variables) ? (chosen.variables as KeyValueEntry[]) : []];
  const byKey = new Map<string, KeyValueEntry>();
  for (const entry of sources.flat()) if (typeof entry?.key === "string" && entry.key !== "") byKey.set(entry.key, entry);
  return [...byKey.values()];
}

function serialize({ data, options, activeEnvironmentId }: ExportInput): string {
  const includeSecrets = options.includeSecrets === true;
  const requests = blankAuthSecrets(data.requests, includeSecrets);
  const variables = options.includeVariables === false ? [] : blankSecretVariables(collectionVariables(data, activeEnvironmentId), includeSecrets);
  const root = blankFolderAuth(data.rootFolder, includeSecrets);
  const document = {
    info: { name: data.rootFolder.name, schema: POSTMAN_SCHEMA_V21, _postman_id: data.rootFolder.id },
    item: graphToPostmanItems(data.rootFolder.id, data.folders.map((folder) => blankFolderAuth(folder, includeSecrets)), requests),
    variable: variables.map((entry) => ({ key: entry.key, value: entry.value, disabled: !entry.enabled })),
    // The collection's own variables are in `variable` already.
    ...folderMembers(root, false),
  };
  return JSON.stringify(document, null, 2);
}

export const postmanExporter: CollectionExporter = {
  id: "postman",
  name: "Postman",
  extensions: ["json"],
  defaultExtension: "json",
  mimeType: "application/json",
  serialize,
};
