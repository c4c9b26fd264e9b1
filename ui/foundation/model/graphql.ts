import type { BodyType, RequestDraft } from "./request";

/** The GraphQL body of a request. */
export interface GraphqlBody {
  query: string;
  /** JSON text of the variables object. */
  variables: string;
  operationName: string | null;
  schemaSource: "none" | "introspection" | "sdl";
  transport: "http" | "ws";
}

export const GRAPHQL_EXAMPLE_QUERY = "query Example {\n  __typename\n}\n";

/** An empty JSON object laid out on three lines. */
export const DEFAULT_GRAPHQL_VARIABLES = "{\n  \n}";

export function createGraphqlBody(query: string = GRAPHQL_EXAMPLE_QUERY): GraphqlBody {
  return { query, variables: DEFAULT_GRAPHQL_VARIABLES, operationName: null, schemaSource: "none", transport: "http" };
}

const isPlainObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);

const errorMessage = (reason: unknown): string => (reason instanceof Error ? reason.message : typeof reason === "string" ? reason : "");

/**
 * The variables object of a variables text; nothing for an absent or blank
 * text. Throws the JSON reader's message, or "Variables must be a JSON
 * object" for null, a list or a scalar.
 */
export function parseGraphqlVariables(text: string | null | undefined): Record<string, unknown> | undefined {
  if (text == null || text.trim() === "") return undefined;
  const value: unknown = JSON.parse(text);
  if (!isPlainObject(value)) throw new Error("Variables must be a JSON object");
  return value;
}

export type GraphqlVariablesCheck = { ok: true; value: Record<string, unknown> | undefined } | { ok: false; error: string };

export function checkGraphqlVariables(text: string | null | undefined): GraphqlVariablesCheck {
  try {
    return { ok: true, value: parseGraphqlVariables(text) };
  } catch (reason) {
    return { ok: false, error: errorMessage(reason) || "Variables must be valid JSON" };
  }
}

/** The request document stored and sent for a GraphQL body; throws as `parseGraphqlVariables` does. */
export function graphqlBodyToText(body: GraphqlBody): string {
  const document: Record<string, unknown> = { query: typeof body.query === "string" ? body.query : "" };
  const variables = parseGraphqlVariables(body.variables);
  if (variables && Object.keys(variables).length > 0) document.variables = variables;
  const operationName = typeof body.operationName === "string" ? body.operationName.trim() : "";
  if (operationName !== "") document.operationName = operationName;
  return JSON.stringify(document, null, 2);
}

/** The variables member of a stored document as a variables text. */
export function normalizeVariablesText(value: unknown): string {
  if (value === undefined || value === null) return DEFAULT_GRAPHQL_VARIABLES;
  if (typeof value === "string") {
    if (value.trim() === "") return DEFAULT_GRAPHQL_VARIABLES;
    try {
      return JSON.stringify(JSON.parse(value), null, 2);
    } catch {
      return value;
    }
  }
  try {
    return JSON.stringify(value, null, 2) ?? DEFAULT_GRAPHQL_VARIABLES;
  } catch {
    return DEFAULT_GRAPHQL_VARIABLES;
  }
}

/** A GraphQL body from a stored or imported text: a request document, or a bare query. Never throws. */
export function graphqlBodyFromText(text: string | null | undefined): GraphqlBody {
  const trimmed = (text ?? "").trim();
  if (trimmed === "") return createGraphqlBody("");
  let parsed: unknown;
  try {
    parsed = JSON.parse(trimmed);
  } catch {
    parsed = undefined;
  }
  if (isPlainObject(parsed) && typeof parsed.query === "string") {
    const name = typeof parsed.operationName === "string" ? parsed.operationName.trim() : "";
    return {
      query: parsed.query,
      variables: normalizeVariablesText(parsed.variables),
      operationName: name === "" ? null : name,
      schemaSource: "none",
      transport: "http",
    };
  }
  return { query: trimmed, variables: DEFAULT_GRAPHQL_VARIABLES, operationName: null, schemaSource: "none", transport: "http" };
}

/** The draft's GraphQL body: its record with defaults filled, else read from its body text. */
export function getGraphqlBody(draft: Pick<RequestDraft, "bodyType" | "body" | "graphql">): GraphqlBody | undefined {
  if (draft.bodyType !== "graphql") return draft.graphql;
  const held = draft.graphql;
  if (held && typeof held.query === "string") {
    return {
      ...held,
      variables: held.variables ?? DEFAULT_GRAPHQL_VARIABLES,
      operationName: held.operationName ?? null,
      schemaSource: held.schemaSource ?? "none",
      transport: held.transport ?? "http",
    };
  }
  return graphqlBodyFromText(draft.body);
}

/** Used when a script changes a request's body or body type. */
export function graphqlBodyForType(bodyType: BodyType | string, body: string, fallback: GraphqlBody | undefined): GraphqlBody | undefined {
  return bodyType === "graphql" ? graphqlBodyFromText(body) : fallback;
}

export interface GraphqlBodyPatchOptions {
  /** Turn a method that carries no body (GET, HEAD, OPTIONS, TRACE, CONNECT) into POST. */
  ensurePostMethod?: boolean;
}

const METHODS_WITHOUT_BODY = new Set(["GET", "HEAD", "OPTIONS", "TRACE", "CONNECT"]);

/**
 * The changes that make `body` the draft's GraphQL body. While the variables
 * text does not read (the user is still typing it) the draft keeps its last
 * body text, so an edit never throws out of a reducer.
 */
export function graphqlBodyPatch(
  draft: Pick<RequestDraft, "method" | "body">,
  body: GraphqlBody,
  options: GraphqlBodyPatchOptions = {},
): Partial<RequestDraft> {
  let text: string;
  try {
    text = graphqlBodyToText(body);
  } catch {
    text = draft.body;
  }
  const changes: Partial<RequestDraft> = { graphql: body, body: text, bodyType: "graphql" };
  if (options.ensurePostMethod && METHODS_WITHOUT_BODY.has(draft.method)) changes.method = "POST";
  return changes;
}
