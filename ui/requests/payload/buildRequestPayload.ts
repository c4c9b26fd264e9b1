import { getGraphqlBody, graphqlBodyToText, type KeyValueEntry, type RequestDraft } from "../../foundation/model";
import type { HttpRequestPayload, KeyValue } from "../../foundation/host";
import { buildCookieHeader, cookiesForUrl, type CookieRecord } from "../cookies";
import { substituteRequestVariables, type VariableMap } from "../variables";
import { AUTH_QUERY_ROW_ID, applyAuthHeaders, applyAuthQuery } from "./auth";
import { toFormDataParts } from "./formData";
import { buildUrlWithParams } from "./url";

export interface BuildPayloadOptions {
  ignoreSsl: boolean;
  timeoutMs: number;
  /** Given (even empty), the request is substituted first, dynamic variables included. */
  variables?: VariableMap;
  /** The jar; the cookies matching the final URL go out as a Cookie header. */
  cookies?: readonly CookieRecord[];
}

const hasEnabledHeader = (headers: readonly KeyValue[], name: string): boolean =>
  headers.some((header) => header.enabled && header.key.toLowerCase() === name);

const toKeyValue = (row: KeyValueEntry): KeyValue => ({ key: row.key, value: row.value, enabled: row.enabled });

/**
 * The `execute_request` record of a request. Throws for basic credentials
 * beyond Latin-1 and for GraphQL variables that are not a JSON object.
 */
export function buildRequestPayload(draft: RequestDraft, options: BuildPayloadOptions): HttpRequestPayload {
  const request = options.variables ? substituteRequestVariables(draft, options.variables) : draft;
  const params = applyAuthQuery(request.params, request.auth);
  const secretQueryParams = params.filter((row) => row.id === AUTH_QUERY_ROW_ID).map((row) => row.key);
  const url = buildUrlWithParams(request.url, params);
  const headers = applyAuthHeaders(request.headers, request.auth).map(toKeyValue);

  if (options.cookies && options.cookies.length > 0 && !hasEnabledHeader(headers, "cookie")) {
    const value = buildCookieHeader(cookiesForUrl(options.cookies, url));
    if (value !== "") headers.push({ key: "Cookie", value, enabled: true });
  }

  let body: string | undefined;
  let formData: HttpRequestPayload["form_data"];
  if (request.bodyType === "form-data") {
    formData = toFormDataParts(request.formDataFields ?? []);
  } else if (request.bodyType === "graphql") {
    const graphql = getGraphqlBody(request);
    body = graphql ? graphqlBodyToText(graphql) : request.body;
    if (!hasEnabledHeader(headers, "content-type")) headers.push({ key: "Content-Type", value: "application/json", enabled: true });
  } else if (request.bodyType !== "none") {
    body = request.body;
  }

  // Built in the record's key order; absent members stay out of the JSON.
  return {
    method: request.method,
    url,
    headers,
    ...(body !== undefined ? { body } : {}),
    body_type: request.bodyType,
    ...(formData !== undefined ? { form_data: formData } : {}),
    timeout_ms: options.timeoutMs,
    ignore_ssl: options.ignoreSsl,
    ...(secretQueryParams.length > 0 ? { secret_query_params: secretQueryParams } : {}),
  };
}
