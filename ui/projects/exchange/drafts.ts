import {
  DEFAULT_GRAPHQL_VARIABLES,
  newId,
  normalizeFormDataField,
  type BodyType,
  type CollectionGraphRequest,
  type FormDataField,
  type GraphqlBody,
  type KeyValueEntry,
  type RequestAuth,
  type RequestDraft,
} from "../../foundation/model";
import { isObject, member, textOf } from "./json";

const BODY_TYPES: readonly BodyType[] = ["none", "json", "form-data", "x-www-form-urlencoded", "raw", "xml", "html", "graphql", "binary"];
const AUTH_TYPES: readonly RequestAuth["type"][] = ["none", "inherit", "bearer", "basic", "apikey", "jwt", "custom", "oauth2"];

// The written forms below fix each record's member order, so an export does
// not depend on how the record was put together.

export function writeEntry(entry: KeyValueEntry) {
  return { id: entry.id, key: entry.key, value: entry.value, enabled: entry.enabled };
}

function writeField(field: FormDataField) {
  const paths = field.filePaths && field.filePaths.length > 0 ? [...field.filePaths] : undefined;
  return { id: field.id, key: field.key, type: field.type, value: field.value, enabled: field.enabled, filePaths: paths };
}

function writeGraphql(body: GraphqlBody) {
  return { query: body.query, variables: body.variables, operationName: body.operationName, schemaSource: body.schemaSource, transport: body.transport };
}

function writeAuth(auth: RequestAuth) {
  return {
    type: auth.type,
    bearer: auth.bearer && { token: auth.bearer.token },
    basic: auth.basic && { username: auth.basic.username, password: auth.basic.password },
    apikey: auth.apikey && { key: auth.apikey.key, value: auth.apikey.value, addTo: auth.apikey.addTo },
    jwt: auth.jwt && { token: auth.jwt.token },
    custom: auth.custom && { key: auth.custom.key, value: auth.custom.value },
    oauth2: auth.oauth2 && { accessToken: auth.oauth2.accessToken },
  };
}

/** A draft as the own format writes it; members without a value drop out of the JSON text. */
export function writeDraft(draft: RequestDraft) {
  return {
    id: draft.id,
    name: draft.name,
    method: draft.method,
    url: draft.url,
    headers: (draft.headers ?? []).map(writeEntry),
    params: (draft.params ?? []).map(writeEntry),
    bodyType: draft.bodyType,
    body: draft.body,
    formDataFields: (draft.formDataFields ?? []).map(writeField),
    graphql: draft.graphql && writeGraphql(draft.graphql),
    auth: writeAuth(draft.auth ?? { type: "none" }),
    scripts: draft.scripts && { preRequest: draft.scripts.preRequest, postResponse: draft.scripts.postResponse, tests: draft.scripts.tests },
    tags: draft.tags && [...draft.tags],
    collectionId: draft.collectionId,
    isFavorite: draft.isFavorite,
  };
}

/** A copy of the auth with its secret parts emptied. */
export function blankAuth(source: RequestAuth | undefined): RequestAuth {
  const auth: RequestAuth = { ...(source ?? { type: "none" }) };
  if (auth.basic) auth.basic = { ...auth.basic, password: "" };
  if (auth.bearer) auth.bearer = { ...auth.bearer, token: "" };
  if (auth.apikey) auth.apikey = { ...auth.apikey, value: "" };
  if (auth.oauth2) auth.oauth2 = { ...auth.oauth2, accessToken: "" };
  if (auth.jwt) auth.jwt = { ...auth.jwt, token: "" };
  // A custom header carries a credential as often as any other scheme.
  if (auth.custom) auth.custom = { ...auth.custom, value: "" };
  return auth;
}

// A value that only names another variable holds no secret itself.
const isReferenceOnly = (value: string) => /^\s*\{\{[^{}]+\}\}\s*$/.test(value);

/** Variables with the values marked secret emptied, unless secrets are included or a value is only a `{{reference}}`. */
export function blankSecretVariables<T extends Pick<KeyValueEntry, "value" | "secret">>(variables: readonly T[], includeSecrets: boolean): T[] {
  if (includeSecrets) return [...variables];
  return variables.map((variable) => (variable.secret === true && !isReferenceOnly(String(variable.value ?? "")) ? { ...variable, value: "" } : variable));
}

/** Request entries with their secrets emptied, or unchanged when secrets are included. */
export function blankAuthSecrets(requests: readonly CollectionGraphRequest[], includeSecrets: boolean): CollectionGraphRequest[] {
  if (includeSecrets) return [...requests];
  return requests.map((request) => {
    const auth = blankAuth(request.draft.auth);
    const draft: RequestDraft = { ...request.draft, auth };
    if (draft.bodyType === "form-data") draft.body = JSON.stringify((draft.formDataFields ?? []).map(writeField));
    return { ...request, draft };
  });
}

// Reading a draft from a file keeps only the members a draft has, each of its
// own type, so nothing else from the file reaches the database.

export function readEntries(value: unknown): KeyValueEntry[] {
  if (!Array.isArray(value)) return [];
  return value.filter(isObject).map((entry) => ({
    id: typeof entry.id === "string" && entry.id !== "" ? entry.id : newId(),
    key: textOf(member(entry, "key")),
    value: textOf(member(entry, "value")),
    enabled: member(entry, "enabled") !== false,
  }));
}

function readFields(value: unknown): FormDataField[] {
  if (!Array.isArray(value)) return [];
  return value.filter(isObject).map((entry) => {
    const field: FormDataField = {
      id: typeof entry.id === "string" && entry.id !== "" ? entry.id : newId(),
      key: textOf(member(entry, "key")),
      type: member(entry, "type") === "file" ? "file" : "text",
      value: textOf(member(entry, "value")),
      enabled: member(entry, "enabled") !== false,
    };
    const paths = member(entry, "filePaths");
    if (Array.isArray(paths)) {
      const texts = paths.filter((path): path is string => typeof path === "string" && path !== "");
      if (texts.length > 0) field.filePaths = texts;
    }
    const single = member(entry, "filePath");
    if (typeof single === "string" && single !== "") field.filePath = single;
    return normalizeFormDataField(field);
  });
}

function readGraphql(value: unknown): GraphqlBody | undefined {
  if (!isObject(value) || typeof value.query !== "string") return undefined;
  const source = member(value, "schemaSource");
  const operationName = member(value, "operationName");
  return {
    query: value.query,
    variables: typeof member(value, "variables") === "string" ? (member(value, "variables") as string) : DEFAULT_GRAPHQL_VARIABLES,
    operationName: typeof operationName === "string" ? operationName : null,
    schemaSource: source === "introspection" || source === "sdl" ? source : "none",
    transport: member(value, "transport") === "ws" ? "ws" : "http",
  };
}

export function readAuth(value: unknown): RequestAuth {
  const type = member(value, "type");
  const auth: RequestAuth = { type: AUTH_TYPES.includes(type as RequestAuth["type"]) ? (type as RequestAuth["type"]) : "none" };
  const part = (name: string) => (isObject(member(value, name)) ? (member(value, name) as object) : undefined);
  const bearer = part("bearer");
  if (bearer) auth.bearer = { token: textOf(member(bearer, "token")) };
  const basic = part("basic");
  if (basic) auth.basic = { username: textOf(member(basic, "username")), password: textOf(member(basic, "password")) };
  const apikey = part("apikey");
  if (apikey) auth.apikey = { key: textOf(member(apikey, "key")), value: textOf(member(apikey, "value")), addTo: member(apikey, "addTo") === "query" ? "query" : "header" };
  const jwt = part("jwt");
  if (jwt) auth.jwt = { token: textOf(member(jwt, "token")) };
  const custom = part("custom");
  if (custom) auth.custom = { key: textOf(member(custom, "key")), value: textOf(member(custom, "value")) };
  const oauth2 = part("oauth2");
  if (oauth2) auth.oauth2 = { accessToken: textOf(member(oauth2, "accessToken")) };
  return auth;
}

/** A draft read from an own-format file, with the members the import sets given. */
export function readDraft(value: unknown, set: { id: string; name: string; collectionId: string }): RequestDraft {
  const bodyType = member(value, "bodyType");
  const scripts = member(value, "scripts");
  const tags = member(value, "tags");
  const method = textOf(member(value, "method"));
  const draft: RequestDraft = {
    id: set.id,
    name: set.name,
    method: method === "" ? "GET" : method,
    url: textOf(member(value, "url")),
    params: readEntries(member(value, "params")),
    headers: readEntries(member(value, "headers")),
    bodyType: BODY_TYPES.includes(bodyType as BodyType) ? (bodyType as BodyType) : "none",
    body: textOf(member(value, "body")),
    formDataFields: readFields(member(value, "formDataFields")),
    auth: readAuth(member(value, "auth")),
    scripts: {
      preRequest: textOf(member(scripts, "preRequest")),
      postResponse: textOf(member(scripts, "postResponse")),
      tests: textOf(member(scripts, "tests")),
    },
    tags: Array.isArray(tags) ? tags.filter((tag): tag is string => typeof tag === "string") : [],
    collectionId: set.collectionId,
    isFavorite: member(value, "isFavorite") === true,
  };
  const graphql = readGraphql(member(value, "graphql"));
  if (graphql) draft.graphql = graphql;
  return draft;
}
