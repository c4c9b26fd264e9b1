import type { SchemaDocs, SchemaField, SchemaTypeDoc, SchemaTypeRef } from "../graphql";

export const DOCS_TYPE_LIMIT = 80;
export const COMPLETION_TYPE_LIMIT = 200;

const SELECTABLE_KINDS = new Set(["OBJECT", "INTERFACE", "UNION"]);

function namedType(ref: SchemaTypeRef): SchemaTypeRef {
  let current = ref;
  while ((current.kind === "NON_NULL" || current.kind === "LIST") && current.ofType) current = current.ofType;
  return current;
}

/** The text inserted for a field: arguments bound to same-named variables, and a selection for composite types. */
export function fieldInsertText(field: SchemaField): string {
  let text = field.name;
  if (field.args.length > 0) text += `(${field.args.map((arg) => `${arg.name}: $${arg.name}`).join(", ")})`;
  if (SELECTABLE_KINDS.has(namedType(field.type).kind)) text += " {\n  \n}";
  return text;
}

const contains = (value: string | null | undefined, needle: string) => (value ?? "").toLowerCase().includes(needle);
const fieldMatches = (field: SchemaField, needle: string) => contains(field.name, needle) || contains(field.description, needle);
const typeMatches = (type: SchemaTypeDoc, needle: string) =>
  contains(type.name, needle) || contains(type.description, needle) || type.fields.some((field) => fieldMatches(field, needle));

export type FilteredSchemaDocs = Pick<SchemaDocs, "queries" | "mutations" | "subscriptions" | "types">;

export function filterSchemaDocs(docs: SchemaDocs, search: string): FilteredSchemaDocs {
  const needle = search.trim().toLowerCase();
  if (needle === "") return { queries: docs.queries, mutations: docs.mutations, subscriptions: docs.subscriptions, types: docs.types };
  return {
    queries: docs.queries.filter((field) => fieldMatches(field, needle)),
    mutations: docs.mutations.filter((field) => fieldMatches(field, needle)),
    subscriptions: docs.subscriptions.filter((field) => fieldMatches(field, needle)),
    types: docs.types.filter((type) => typeMatches(type, needle)),
  };
}
