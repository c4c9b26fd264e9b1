import type { HttpRequestPayload } from "../../foundation/host";
import type { KeyValueEntry, RequestDraft } from "../../foundation/model";
import { createAppAsyncThunk } from "../../foundation/store";
import type { CookieRecord } from "../cookies";
import { buildRequestPayload, executeRequest } from "../payload";
import { selectActiveVariables, type VariableResolutionState } from "../variables";
import { introspectionRequestBody, parseIntrospectionResponse } from "./introspection";
import { draftSchemaCacheKey, putCachedSchema } from "./schemaCache";

/** Introspection answers can be large and slow to build; never wait less than this. */
export const INTROSPECTION_MIN_TIMEOUT_MS = 30_000;

/** The headers with an enabled JSON Content-Type appended unless an enabled one is there. */
export function withJsonContentType(headers: readonly KeyValueEntry[]): KeyValueEntry[] {
  const present = headers.some((header) => header.enabled && header.key.toLowerCase() === "content-type");
  return present ? [...headers] : [...headers, { id: "graphql-content-type", key: "Content-Type", value: "application/json", enabled: true }];
}

/** The draft turned into the introspection POST; URL, parameters and auth stay as they are. */
export function introspectionDraft(draft: RequestDraft): RequestDraft {
  const { graphql: _graphql, ...rest } = draft;
  return { ...rest, method: "POST", bodyType: "json", body: introspectionRequestBody(), headers: withJsonContentType(draft.headers) };
}

export interface IntrospectionPayloadOptions {
  ignoreSsl: boolean;
  timeoutMs: number;
  variables: Record<string, string>;
  cookies: readonly CookieRecord[];
}

export function introspectionPayload(draft: RequestDraft, options: IntrospectionPayloadOptions): HttpRequestPayload {
  return buildRequestPayload(introspectionDraft(draft), {
    ignoreSsl: options.ignoreSsl,
    timeoutMs: Math.max(options.timeoutMs, INTROSPECTION_MIN_TIMEOUT_MS),
    variables: options.variables,
    cookies: options.cookies,
  });
}

// The members this operation reads. The cookie slice may still be its
// placeholder, so its list is checked before it is used.
interface FetchSchemaState extends VariableResolutionState {
  request: { drafts: Record<string, RequestDraft | undefined> };
  settings: { ignoreSsl: boolean; timeoutMs: number };
  cookies: { cookies?: CookieRecord[] };
}

/** Fetches the schema of a tab's GraphQL endpoint and keeps it in the schema cache. */
export const fetchSchema = createAppAsyncThunk("graphql/fetchSchema", async (tabId: string, { getState, rejectWithValue }) => {
  const state = getState() as unknown as FetchSchemaState;
  const draft = state.request.drafts[tabId];
  if (!draft) return rejectWithValue("No active request");
  if ((draft.url ?? "").trim() === "") return rejectWithValue("Enter a GraphQL endpoint URL first");

  const payload = introspectionPayload(draft, {
    ignoreSsl: state.settings.ignoreSsl,
    timeoutMs: state.settings.timeoutMs,
    variables: selectActiveVariables(state, draft.collectionId ?? null),
    cookies: Array.isArray(state.cookies?.cookies) ? state.cookies.cookies : [],
  });
  const response = await executeRequest(payload);
  if (response.error) return rejectWithValue(response.error);
  if (response.status === 0) return rejectWithValue(response.status_text || "Introspection request failed");

  const result = parseIntrospectionResponse(response.body ?? "");
  if (!result.ok) return rejectWithValue(result.error);
  return putCachedSchema(draftSchemaCacheKey(draft), { endpoint: payload.url, docs: result.docs, schemaJson: result.schemaJson, typeCount: result.typeCount });
});
