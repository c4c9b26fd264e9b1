import { buildClientSchema, getIntrospectionQuery, type IntrospectionQuery } from "graphql";
import { buildSchemaDocs, type SchemaDocs } from "./schemaModel";

export const INTROSPECTION_QUERY: string = getIntrospectionQuery({
  descriptions: true,
  schemaDescription: true,
  inputValueDeprecation: true,
  directiveIsRepeatable: true,
  specifiedByUrl: true,
  experimentalDirectiveDeprecation: false,
  oneOf: false,
  typeDepth: 9,
});

export function introspectionRequestBody(): string {
  return JSON.stringify({ query: INTROSPECTION_QUERY });
}

export type IntrospectionResult =
  | { ok: true; schemaJson: { __schema: Record<string, unknown> }; docs: SchemaDocs; typeCount: number }
  | { ok: false; error: string };

const isRecord = (value: unknown): value is Record<string, unknown> => typeof value === "object" && value !== null && !Array.isArray(value);

/** Reads a server's answer to the introspection query into a schema model. */
export function parseIntrospectionResponse(body: string): IntrospectionResult {
  let value: unknown;
  try {
    value = JSON.parse(body);
  } catch {
    return { ok: false, error: "Introspection response is not valid JSON" };
  }
  if (!isRecord(value)) return { ok: false, error: "Introspection response must be a JSON object" };
  const schema = isRecord(value.data) ? value.data.__schema : undefined;
  if (Array.isArray(value.errors) && value.errors.length > 0 && schema === undefined) {
    const messages = value.errors
      .map((error: unknown) => (isRecord(error) && typeof error.message === "string" ? error.message : ""))
      .filter((message) => message !== "");
    return { ok: false, error: messages.length > 0 ? messages.join("; ") : "Introspection failed" };
  }
  if (!isRecord(schema)) return { ok: false, error: "Introspection response missing data.__schema" };
  const schemaJson = { __schema: schema };
  try {
    // The schema's constructor walks every referenced type, so dangling references fail here.
    buildClientSchema(schemaJson as unknown as IntrospectionQuery);
  } catch (reason) {
    const message = reason instanceof Error ? reason.message : "";
    return { ok: false, error: message || "Invalid introspection schema" };
  }
  const docs = buildSchemaDocs(schemaJson);
  return { ok: true, schemaJson, docs, typeCount: docs.types.length };
}
