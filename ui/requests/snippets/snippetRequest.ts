import {
  formFieldFilePaths,
  getGraphqlBody,
  graphqlBodyToText,
  type GraphqlBody,
  type KeyValueEntry,
  type RequestDraft,
} from "../../foundation/model";
import { applyAuthHeaders, applyAuthQuery, buildUrlWithParams } from "../payload";
import { substituteRequestVariables, substituteVariables, type VariableMap } from "../variables";

export interface SnippetHeader {
  key: string;
  value: string;
}

export type SnippetFormPart = { key: string; type: "text"; value: string } | { key: string; type: "file"; filePath: string };

/** The request as every generator sees it. */
export interface SnippetRequest {
  method: string;
  /** With the query built from the parameters; empty when the draft has no URL. */
  url: string;
  headers: SnippetHeader[];
  body?: string;
  bodyType: string;
  /** Only for the body type "form-data". */
  formData?: SnippetFormPart[];
}

const text = (value: unknown): string => (typeof value === "string" ? value : "");

// The GraphQL parts are substituted here rather than by the request-wide
// substitution, which throws when the variables text is not an object; a
// snippet is produced on every keystroke and must never fail.
function substituteForSnippet(draft: RequestDraft, variables: VariableMap): RequestDraft {
  const graphql: GraphqlBody | undefined = draft.bodyType === "graphql" ? getGraphqlBody(draft) : draft.graphql;
  const { graphql: _held, ...rest } = draft;
  const substituted = substituteRequestVariables({ ...rest, bodyType: draft.bodyType === "graphql" ? "raw" : draft.bodyType }, variables);
  const result: RequestDraft = { ...substituted, bodyType: draft.bodyType };
  if (graphql) {
    const operationName = typeof graphql.operationName === "string" ? substituteVariables(graphql.operationName, variables) : graphql.operationName;
    result.graphql = {
      ...graphql,
      query: substituteVariables(text(graphql.query), variables),
      variables: substituteVariables(text(graphql.variables), variables),
      operationName,
    };
  }
  return result;
}

// Variables that are not a JSON object cannot go into the request document;
// the snippet then shows the query and operation name without them, as the
// editor already marks the variables as wrong.
function graphqlDocument(draft: RequestDraft): string {
  const graphql = getGraphqlBody(draft);
  if (!graphql) return "";
  try {
    return graphqlBodyToText(graphql);
  } catch {
    return graphqlBodyToText({ ...graphql, variables: "" });
  }
}

function renderHeaders(draft: RequestDraft): KeyValueEntry[] {
  try {
    return applyAuthHeaders(draft.headers ?? [], draft.auth);
  } catch {
    // Basic credentials that cannot be encoded: the send refuses them too, so
    // the snippet goes without an Authorization header.
    return applyAuthHeaders(draft.headers ?? [], { type: "none" });
  }
}

function formParts(draft: RequestDraft): SnippetFormPart[] {
  const parts: SnippetFormPart[] = [];
  for (const field of draft.formDataFields ?? []) {
    if (!field.enabled || text(field.key) === "") continue;
    if (field.type === "file") {
      const paths = formFieldFilePaths(field);
      if (paths.length === 0) parts.push({ key: field.key, type: "file", filePath: text(field.value) });
      for (const filePath of paths) parts.push({ key: field.key, type: "file", filePath });
    } else {
      parts.push({ key: field.key, type: "text", value: text(field.value) });
    }
  }
  return parts;
}

/**
 * The draft as the generators see it: variables filled in when asked and when
 * there is at least one, then the authentication and parameters rendered the
 * way the send renders them. Folder settings and cookies are not applied.
 */
export function prepareSnippetRequest(draft: RequestDraft, variables: VariableMap, interpolateVariables: boolean): SnippetRequest {
  const request = interpolateVariables && Object.keys(variables).length > 0 ? substituteForSnippet(draft, variables) : draft;
  const url = buildUrlWithParams(text(request.url), applyAuthQuery(request.params ?? [], request.auth));
  const headers = renderHeaders(request)
    .filter((row) => row.enabled && text(row.key) !== "")
    .map((row) => ({ key: row.key, value: text(row.value) }));
  const method = text(request.method) === "" ? "GET" : request.method;
  const bodyType = text(request.bodyType) === "" ? "none" : request.bodyType;
  const snippet: SnippetRequest = { method, url, headers, bodyType };
  if (bodyType === "form-data") {
    snippet.formData = formParts(request);
  } else if (bodyType === "graphql") {
    snippet.body = graphqlDocument(request);
  } else if (bodyType !== "none" && text(request.body) !== "") {
    snippet.body = request.body;
  }
  return snippet;
}
