import {
  graphqlBodyForType,
  newId,
  type BodyType,
  type KeyValueEntry,
  type RequestAuth,
  type RequestDraft,
} from "../../foundation/model";
import type { HttpResponsePayload } from "../../foundation/host";
import { syncParamsFromUrl } from "../payload";
import { setVariable } from "../variables";
import type { ScriptRequestView, ScriptResponseView } from "./scriptTypes";

// Enabled rows with a key, in row order, so a later row of the same key wins.
function rowsToMap(rows: readonly KeyValueEntry[] | undefined): Record<string, string> {
  const map: Record<string, string> = {};
  for (const row of rows ?? []) {
    if (row.enabled && typeof row.key === "string" && row.key !== "") setVariable(map, row.key, row.value);
  }
  return map;
}

export function toScriptRequest(draft: RequestDraft): ScriptRequestView {
  return {
    method: draft.method,
    url: draft.url,
    headers: rowsToMap(draft.headers),
    params: rowsToMap(draft.params),
    body: draft.body,
    bodyType: draft.bodyType,
    auth: structuredClone(draft.auth),
  };
}

export function toScriptResponse(response: HttpResponsePayload): ScriptResponseView {
  return {
    status: response.status,
    statusText: response.status_text,
    headers: { ...(response.headers ?? {}) },
    body: response.body ?? "",
    size: response.size_bytes ?? 0,
    time: response.duration_ms ?? 0,
  };
}

const isSet = (value: unknown): value is string => typeof value === "string" && value !== "";

// The view lists every enabled row with a key, so such a row missing from it was removed by the script.
const removedBy = (changes: Record<string, unknown>, keyOf: (key: string) => string) => {
  const named = new Set(Object.keys(changes).map(keyOf));
  return (row: KeyValueEntry) => row.enabled && typeof row.key === "string" && row.key !== "" && !named.has(keyOf(row.key));
};

// Each entry sets the value of the row it names (and enables it), else becomes a new enabled row;
// an enabled row the entries no longer name is removed.
function applyRowChanges(rows: KeyValueEntry[], changes: Record<string, unknown>, keyOf: (key: string) => string): KeyValueEntry[] {
  const isRemoved = removedBy(changes, keyOf);
  rows = rows.filter((row) => !isRemoved(row));
  const index = new Map<string, KeyValueEntry>();
  for (const row of rows) index.set(keyOf(row.key), row);
  for (const [key, raw] of Object.entries(changes)) {
    const value = typeof raw === "string" ? raw : String(raw ?? "");
    const row = index.get(keyOf(key));
    if (row) {
      row.value = value;
      row.enabled = true;
    } else {
      const added = { id: newId(), key, value, enabled: true };
      rows.push(added);
      index.set(keyOf(key), added);
    }
  }
  return rows;
}

/**
 * A copy of the draft with a script's request changes: method, URL, body type
 * and auth when set, the body when defined; headers (names compared without
 * case) and parameters (names compared exactly) set, appended or removed as
 * the script left them. A URL the script rewrote (addQuery and removeQuery on
 * an absolute URL, setURL) brings its query into the parameter rows, which are
 * what is sent.
 */
export function applyScriptRequestChanges(draft: RequestDraft, view: ScriptRequestView): RequestDraft {
  const next: RequestDraft = {
    ...draft,
    params: draft.params.map((row) => ({ ...row })),
    headers: draft.headers.map((row) => ({ ...row })),
    formDataFields: draft.formDataFields.map((field) => ({ ...field, ...(field.filePaths ? { filePaths: [...field.filePaths] } : {}) })),
    auth: structuredClone(draft.auth),
    scripts: { ...draft.scripts },
  };
  if (isSet(view.method)) next.method = view.method;
  const urlChanged = isSet(view.url) && view.url !== draft.url;
  if (isSet(view.url)) next.url = view.url;
  if (isSet(view.bodyType)) next.bodyType = view.bodyType as BodyType;
  if (view.auth && typeof view.auth === "object" && isSet((view.auth as { type?: unknown }).type)) {
    next.auth = structuredClone(view.auth) as RequestAuth;
  }
  if (typeof view.body === "string") next.body = view.body;
  const bodyTouched = typeof view.body === "string" || isSet(view.bodyType);
  if (bodyTouched && (draft.bodyType === "graphql" || next.bodyType === "graphql")) {
    next.graphql = graphqlBodyForType(next.bodyType, next.body, draft.graphql);
  }
  if (view.headers && typeof view.headers === "object") next.headers = applyRowChanges(next.headers, view.headers, (key) => key.toLowerCase());
  // Without rows the URL goes as written, so a rewritten URL needs none.
  if (urlChanged && next.params.length > 0) next.params = syncParamsFromUrl(next.url, next.params);
  else if (view.params && typeof view.params === "object") next.params = applyRowChanges(next.params, view.params, (key) => key);
  return next;
}

/** The request part a load test keeps. */
export interface LoadTestRequestPart {
  method: string;
  url: string;
  headers: KeyValueEntry[];
  params: KeyValueEntry[];
  bodyType: BodyType;
  body: string;
  authType?: string;
  auth?: RequestAuth;
}

export function loadTestRequestSnapshot(part: LoadTestRequestPart): Required<LoadTestRequestPart> {
  return {
    method: part.method,
    url: part.url,
    headers: structuredClone(part.headers),
    params: structuredClone(part.params),
    bodyType: part.bodyType,
    body: part.body,
    authType: part.authType ?? "none",
    auth: part.auth ? structuredClone(part.auth) : { type: "none" },
  };
}
