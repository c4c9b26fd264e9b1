import {
  graphqlBodyToText,
  type FormDataField,
  type GraphqlBody,
  type KeyValueEntry,
  type RequestAuth,
  type RequestDraft,
} from "../../foundation/model";
import { generateDynamicValue } from "./dynamicVariables";

/**
 * Name → value. Values set by scripts may be numbers, booleans, objects or
 * lists; they are inserted as `variableValueText` gives them.
 */
export type VariableMap = Readonly<Record<string, unknown>>;

// The inner text holds no brace, so in {{a{{b}}}} only {{b}} is a reference.
const REFERENCE = /\{\{([^{}]+)\}\}/g;

/**
 * A value as variables and environments hold it: a text as it is, an object or
 * a list as its JSON text (as a script's own `replaceIn` shows it), anything
 * else in its default text form.
 */
export function variableValueText(value: unknown): string {
  if (typeof value === "string") return value;
  if (typeof value === "object" && value !== null) {
    try {
      return JSON.stringify(value);
    } catch {
      // A structure that refers to itself has no JSON text.
    }
  }
  return String(value);
}

/**
 * Replaces every `{{name}}` in one pass: a defined name by its value, else a
 * dynamic variable by a fresh value per reference, else the reference stays as
 * written. Inserted values are not scanned again.
 */
export function substituteVariables(text: string, variables: VariableMap): string {
  if (typeof text !== "string" || !text.includes("{{")) return text;
  return text.replace(REFERENCE, (reference: string, inner: string) => {
    const name = inner.trim();
    // Own names only: "constructor" or "__proto__" must not resolve to the prototype's members.
    if (Object.hasOwn(variables, name)) return variableValueText(variables[name]);
    return generateDynamicValue(name) ?? reference;
  });
}

/** The distinct names referenced in a text, trimmed, in order of first appearance. */
export function findVariableReferences(text: string): string[] {
  if (typeof text !== "string" || !text.includes("{{")) return [];
  const names: string[] = [];
  const seen = new Set<string>();
  for (const match of text.matchAll(REFERENCE)) {
    const name = match[1].trim();
    if (seen.has(name)) continue;
    seen.add(name);
    names.push(name);
  }
  return names;
}

/** The report of a send stopped by references left in its URL. */
export function unresolvedUrlMessage(names: readonly string[]): string {
  return `Unresolved variable(s) in URL: ${names.map((name) => `{{${name}}}`).join(", ")}`;
}

export function substituteKeyValueRows(rows: readonly KeyValueEntry[], variables: VariableMap): KeyValueEntry[] {
  return rows.map((row) => ({ ...row, key: substituteVariables(row.key, variables), value: substituteVariables(row.value, variables) }));
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

// Which fields of its own part each auth type substitutes.
const AUTH_FIELDS: Readonly<Record<string, readonly string[]>> = {
  bearer: ["token"],
  basic: ["username", "password"],
  apikey: ["key", "value"],
  jwt: ["token"],
  custom: ["key", "value"],
  oauth2: ["accessToken"],
};

/** Substitutes only the part that belongs to the auth's type; other parts are copied as they are. */
export function substituteAuthVariables(auth: RequestAuth, variables: VariableMap): RequestAuth {
  const fields = Object.hasOwn(AUTH_FIELDS, auth.type) ? AUTH_FIELDS[auth.type] : undefined;
  if (!fields) return auth;
  const part: unknown = (auth as unknown as Record<string, unknown>)[auth.type];
  // A part that is missing (or stored as something other than a record) stays as it is.
  if (!isRecord(part)) return { ...auth };
  const substituted: Record<string, unknown> = { ...part };
  for (const field of fields) {
    const value = part[field];
    if (typeof value === "string") substituted[field] = substituteVariables(value, variables);
  }
  return { ...auth, [auth.type]: substituted } as RequestAuth;
}

function substituteGraphql(graphql: GraphqlBody, variables: VariableMap): GraphqlBody {
  const operationName = typeof graphql.operationName === "string" && graphql.operationName !== "" ? graphql.operationName : null;
  return {
    ...graphql,
    query: substituteVariables(graphql.query, variables),
    variables: substituteVariables(graphql.variables, variables),
    operationName: operationName === null ? null : substituteVariables(operationName, variables),
  };
}

function substituteFormField(field: FormDataField, variables: VariableMap): FormDataField {
  const copy: FormDataField = { ...field, key: substituteVariables(field.key, variables), value: substituteVariables(field.value, variables) };
  if (Array.isArray(field.filePaths)) copy.filePaths = field.filePaths.map((path) => substituteVariables(path, variables));
  return copy;
}

/**
 * A copy of the request with its references replaced in the URL, parameters,
 * headers, body, form fields, GraphQL body and authentication. The method,
 * name, scripts and ids are never substituted.
 *
 * Throws when a GraphQL body's variables text is, after substitution, not a
 * JSON object (the JSON reader's message, or "Variables must be a JSON object").
 */
export function substituteRequestVariables(request: RequestDraft, variables: VariableMap): RequestDraft {
  const result: RequestDraft = {
    ...request,
    url: substituteVariables(request.url, variables),
    params: substituteKeyValueRows(request.params, variables),
    headers: substituteKeyValueRows(request.headers, variables),
    formDataFields: request.formDataFields.map((field) => substituteFormField(field, variables)),
    auth: substituteAuthVariables(request.auth, variables),
    scripts: { ...request.scripts },
  };
  if (request.tags) result.tags = [...request.tags];
  if (request.graphql) result.graphql = substituteGraphql(request.graphql, variables);
  result.body =
    request.bodyType === "graphql" && result.graphql ? graphqlBodyToText(result.graphql) : substituteVariables(request.body, variables);
  return result;
}
