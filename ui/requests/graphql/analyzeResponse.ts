import { isGraphqlShapedValue, parseJson } from "../payload";

export interface GraphqlResponseAnalysis {
  isGraphQLShaped: boolean;
  data?: unknown;
  errors?: unknown;
  extensions?: unknown;
  dataJson: string;
  errorsJson: string;
  extensionsJson: string;
  hasErrors: boolean;
  hasExtensions: boolean;
}

const asText = (value: unknown, present: boolean): string => (present ? (JSON.stringify(value, null, 2) ?? "null") : "");

/** Whether a response body reads as a GraphQL result, and its parts. */
export function analyzeGraphqlResponse(body: string): GraphqlResponseAnalysis {
  const none: GraphqlResponseAnalysis = { isGraphQLShaped: false, dataJson: "", errorsJson: "", extensionsJson: "", hasErrors: false, hasExtensions: false };
  if (typeof body !== "string" || body.trim() === "") return none;
  const parsed = parseJson(body);
  if (!parsed.ok) return none;
  const record = parsed.value;
  if (!isGraphqlShapedValue(record)) return none;
  const has = (name: string) => Object.hasOwn(record, name);
  const analysis: GraphqlResponseAnalysis = {
    isGraphQLShaped: true,
    dataJson: asText(record.data, has("data")),
    errorsJson: asText(record.errors, has("errors")),
    extensionsJson: asText(record.extensions, has("extensions")),
    hasErrors: Array.isArray(record.errors) && record.errors.length > 0,
    hasExtensions: has("extensions"),
  };
  if (has("data")) analysis.data = record.data;
  if (has("errors")) analysis.errors = record.errors;
  if (has("extensions")) analysis.extensions = record.extensions;
  return analysis;
}
