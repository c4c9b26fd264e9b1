import {
  createRequestDraft,
  DEFAULT_GRAPHQL_VARIABLES,
  emptyScripts,
  getGraphqlBody,
  graphqlBodyFromText,
  graphqlBodyToText,
  type FormDataField,
  type GraphqlBody,
  type KeyValueEntry,
  type RequestAuth,
  type RequestDraft,
} from "../../foundation/model";
import { createUid, type ZelkAuth, type ZelkBody, type ZelkKv, type ZelkRequest } from "../format";

const AUTH_PARTS = ["bearer", "apikey", "basic", "oauth2", "jwt", "custom"] as const;

function authParts<T extends { type: string }>(from: RequestAuth | ZelkAuth, into: T): T {
  for (const part of AUTH_PARTS) {
    if (from[part] !== undefined) (into as Record<string, unknown>)[part] = from[part];
  }
  return into;
}

const kvToFile = (row: KeyValueEntry): ZelkKv => ({ id: row.id, key: row.key, value: row.value, enabled: row.enabled, ...(row.secret ? { secret: true } : {}) });

function bodyToFile(draft: RequestDraft): ZelkBody {
  if (draft.bodyType === "form-data") {
    return {
      type: "form-data",
      content: "",
      formData: draft.formDataFields.map((field) => ({ id: field.id, key: field.key, type: field.type, value: field.value, filePaths: field.filePaths, enabled: field.enabled })),
    };
  }
  if (draft.bodyType === "graphql") {
    const graphql = getGraphqlBody(draft)!;
    return {
      type: "graphql",
      content: graphqlBodyToText(graphql),
      graphql: { query: graphql.query, variables: graphql.variables, operationName: graphql.operationName, schemaSource: graphql.schemaSource, transport: graphql.transport },
    };
  }
  return { type: draft.bodyType, content: draft.body ?? "" };
}

export interface DraftToZelkOptions {
  seq?: number;
  createdAt?: string;
  updatedAt?: string;
}

/** The request file of a draft; fails as `graphqlBodyToText` does for GraphQL variables that are not an object. */
export function requestDraftToZelk(draft: RequestDraft, options: DraftToZelkOptions = {}): ZelkRequest {
  const now = new Date().toISOString();
  const request: ZelkRequest = {
    id: draft.id || createUid("req"),
    name: draft.name || "Untitled",
    method: draft.method,
    url: draft.url ?? "",
    headers: draft.headers.map(kvToFile),
    query: draft.params.map(kvToFile),
    body: bodyToFile(draft),
    auth: authParts(draft.auth, { type: draft.auth.type }),
    scripts: { preRequest: draft.scripts?.preRequest ?? "", postResponse: draft.scripts?.postResponse ?? "", tests: draft.scripts?.tests ?? "" },
    variables: [],
    tags: draft.tags ?? [],
    favorite: draft.isFavorite ?? false,
    source: { kind: "manual", locked: true },
    createdAt: options.createdAt ?? now,
    updatedAt: options.updatedAt ?? now,
  };
  if (options.seq !== undefined) request.seq = options.seq;
  return request;
}

const kvToDraft = (row: ZelkKv): KeyValueEntry => ({ id: row.id ? row.id : createUid("req"), key: row.key, value: row.value ?? "", enabled: row.enabled ?? true });

function graphqlOfFile(body: ZelkBody): GraphqlBody {
  const held = body.graphql;
  if (!held) return graphqlBodyFromText(body.content);
  return {
    query: held.query ?? "",
    variables: held.variables ?? DEFAULT_GRAPHQL_VARIABLES,
    operationName: held.operationName ?? null,
    schemaSource: held.schemaSource ?? "none",
    transport: held.transport ?? "http",
  };
}

/** The editor's draft of a request file. */
export function zelkRequestToDraft(request: ZelkRequest, options: { collectionId?: string } = {}): RequestDraft {
  const draft = createRequestDraft();
  draft.id = request.id;
  draft.name = request.name;
  draft.method = request.method || "GET";
  draft.url = request.url ?? "";
  draft.params = (request.query ?? []).map(kvToDraft);
  draft.headers = (request.headers ?? []).map(kvToDraft);
  const body = request.body;
  if (!body || body.type === "none") {
    draft.bodyType = "none";
    draft.body = "";
    draft.formDataFields = [];
  } else if (body.type === "form-data") {
    draft.bodyType = "form-data";
    draft.body = "";
    draft.formDataFields = (body.formData ?? []).map(
      (field): FormDataField => ({
        id: field.id ? field.id : createUid("req"),
        key: field.key,
        type: field.type ?? "text",
        value: field.value ?? "",
        enabled: field.enabled ?? true,
        ...(field.filePaths !== undefined ? { filePaths: field.filePaths } : {}),
      }),
    );
  } else if (body.type === "graphql") {
    const graphql = graphqlOfFile(body);
    draft.bodyType = "graphql";
    draft.graphql = graphql;
    draft.body = body.content ? body.content : graphqlBodyToText(graphql);
    draft.formDataFields = [];
  } else {
    draft.bodyType = body.type;
    draft.body = body.content ?? "";
    draft.formDataFields = [];
  }
  const auth = request.auth;
  draft.auth = !auth || auth.type === "none" || auth.type === "inherit" ? { type: "none" } : authParts(auth, { type: auth.type } as RequestAuth);
  draft.scripts = request.scripts
    ? { preRequest: request.scripts.preRequest ?? "", postResponse: request.scripts.postResponse ?? "", tests: request.scripts.tests ?? "" }
    : { ...emptyScripts };
  draft.tags = request.tags ?? [];
  if (options.collectionId !== undefined) draft.collectionId = options.collectionId;
  draft.isFavorite = request.favorite ?? false;
  return draft;
}
