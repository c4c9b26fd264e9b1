// The browsable model of a schema, built from an introspection result.

export interface SchemaTypeRef {
  kind: string;
  name: string | null;
  ofType: SchemaTypeRef | null;
}

export interface SchemaInputValue {
  name: string;
  description: string | null;
  type: SchemaTypeRef;
  defaultValue: string | null;
}

export interface SchemaField {
  name: string;
  description: string | null;
  args: SchemaInputValue[];
  type: SchemaTypeRef;
  isDeprecated: boolean;
  deprecationReason: string | null;
}

export interface SchemaTypeDoc {
  kind: string;
  name: string;
  description: string | null;
  fields: SchemaField[];
  enumValues?: Array<{ name: string; description: string | null }>;
  inputFields?: SchemaInputValue[];
}

export interface SchemaDocs {
  queries: SchemaField[];
  mutations: SchemaField[];
  subscriptions: SchemaField[];
  types: SchemaTypeDoc[];
  queryTypeName: string | null;
  mutationTypeName: string | null;
  subscriptionTypeName: string | null;
}

type Json = Record<string, unknown>;

const isRecord = (value: unknown): value is Json => typeof value === "object" && value !== null && !Array.isArray(value);
const textOrNull = (value: unknown): string | null => (typeof value === "string" ? value : null);
const listOf = (value: unknown): Json[] => (Array.isArray(value) ? value.filter(isRecord) : []);

function toTypeRef(value: unknown): SchemaTypeRef {
  if (!isRecord(value)) return { kind: "SCALAR", name: null, ofType: null };
  return {
    kind: typeof value.kind === "string" ? value.kind : "SCALAR",
    name: textOrNull(value.name),
    ofType: value.ofType == null ? null : toTypeRef(value.ofType),
  };
}

function toInputValue(value: Json): SchemaInputValue {
  return { name: String(value.name ?? ""), description: textOrNull(value.description), type: toTypeRef(value.type), defaultValue: textOrNull(value.defaultValue) };
}

function toField(value: Json): SchemaField {
  return {
    name: String(value.name ?? ""),
    description: textOrNull(value.description),
    args: listOf(value.args).map(toInputValue),
    type: toTypeRef(value.type),
    isDeprecated: value.isDeprecated === true,
    deprecationReason: textOrNull(value.deprecationReason),
  };
}

function toTypeDoc(value: Json): SchemaTypeDoc {
  const doc: SchemaTypeDoc = {
    kind: String(value.kind ?? ""),
    name: String(value.name),
    description: textOrNull(value.description),
    fields: listOf(value.fields).map(toField),
  };
  if (Array.isArray(value.enumValues)) {
    doc.enumValues = listOf(value.enumValues).map((item) => ({ name: String(item.name ?? ""), description: textOrNull(item.description) }));
  }
  if (Array.isArray(value.inputFields)) doc.inputFields = listOf(value.inputFields).map(toInputValue);
  return doc;
}

/** The schema model of an introspection object (one holding `__schema`). */
export function buildSchemaDocs(introspection: unknown): SchemaDocs {
  const schema = isRecord(introspection) && isRecord(introspection.__schema) ? introspection.__schema : {};
  const types = listOf(schema.types);
  const rootName = (member: unknown) => (isRecord(member) ? textOrNull(member.name) : null);
  const queryTypeName = rootName(schema.queryType);
  const mutationTypeName = rootName(schema.mutationType);
  const subscriptionTypeName = rootName(schema.subscriptionType);
  const rootFields = (name: string | null): SchemaField[] => {
    if (name === null) return [];
    const type = types.find((candidate) => candidate.name === name);
    return type ? listOf(type.fields).map(toField) : [];
  };
  return {
    queries: rootFields(queryTypeName),
    mutations: rootFields(mutationTypeName),
    subscriptions: rootFields(subscriptionTypeName),
    types: types.filter((type) => typeof type.name === "string" && type.name !== "" && !type.name.startsWith("__")).map(toTypeDoc),
    queryTypeName,
    mutationTypeName,
    subscriptionTypeName,
  };
}

/** A type reference as GraphQL writes it, such as [String!]!. */
export function formatTypeRef(type: SchemaTypeRef | null | undefined): string {
  if (!type) return "Unknown";
  if (type.kind === "NON_NULL" && type.ofType) return `${formatTypeRef(type.ofType)}!`;
  if (type.kind === "LIST" && type.ofType) return `[${formatTypeRef(type.ofType)}]`;
  return type.name ?? "Unknown";
}
