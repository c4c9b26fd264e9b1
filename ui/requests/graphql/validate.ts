import { Kind, parse, type DocumentNode } from "graphql";
import { checkGraphqlVariables, type GraphqlBody } from "../../foundation/model";

export interface GraphqlIssue {
  field: "query" | "variables" | "operationName";
  message: string;
}

type ParseOutcome = { ok: true; document: DocumentNode } | { ok: false; message: string };

function parseQuery(query: string): ParseOutcome {
  try {
    return { ok: true, document: parse(query) };
  } catch (reason) {
    const message = reason instanceof Error ? reason.message : "";
    return { ok: false, message: message || "Invalid GraphQL query" };
  }
}

/** The names of the document's named operations, in document order. */
export function listOperationNames(document: DocumentNode): string[] {
  const names: string[] = [];
  for (const definition of document.definitions) {
    if (definition.kind === Kind.OPERATION_DEFINITION && definition.name) names.push(definition.name.value);
  }
  return names;
}

export function operationNamesOfQuery(query: string): string[] {
  const parsed = parseQuery(query);
  return parsed.ok ? listOperationNames(parsed.document) : [];
}

export function validateGraphqlBody(body: GraphqlBody): GraphqlIssue[] {
  const issues: GraphqlIssue[] = [];
  const query = (body.query ?? "").trim();
  if (query === "") {
    issues.push({ field: "query", message: "GraphQL query is required" });
  } else {
    const parsed = parseQuery(query);
    if (!parsed.ok) issues.push({ field: "query", message: parsed.message });
  }

  const variables = checkGraphqlVariables(body.variables);
  if (!variables.ok) issues.push({ field: "variables", message: variables.error });

  const operationName = (body.operationName ?? "").trim();
  if (operationName !== "" && query !== "") {
    const parsed = parseQuery(query);
    // A parse failure was reported above; a document of anonymous operations accepts any name.
    if (parsed.ok) {
      const names = listOperationNames(parsed.document);
      if (names.length > 0 && !names.includes(operationName)) {
        issues.push({ field: "operationName", message: `Operation "${operationName}" not found in document` });
      }
    }
  }
  return issues;
}

/** Why a GraphQL body cannot be sent, or null when it can. */
export function graphqlBodyError(body: GraphqlBody | null | undefined): string | null {
  if (!body) return "GraphQL configuration is missing";
  const [first] = validateGraphqlBody(body);
  return first ? first.message : null;
}
