// The classes and records of every file read, as body models: request bodies
// and query fields are made from their fields.
import type { EndpointParameter, EndpointRequestBody } from "../core";
import { findClassHeads, findFieldDeclarations, findRecords } from "./declarations";
import { blankJavaComments, matchPlainBraceForward, splitRecordComponents } from "./reader";

export interface JavaModelField {
  name: string;
  /** The simple type. */
  type: string;
  required: boolean;
}

export interface JavaTypeModel {
  name: string;
  fields: JavaModelField[];
}

export type JavaModelIndex = Map<string, JavaTypeModel>;

export type SampleValue = string | number | boolean | null | never[] | Record<string, never>;

export const JAVA_SAMPLE_VALUES: ReadonlyMap<string, SampleValue> = new Map<string, SampleValue>([
  ["String", ""], ["string", ""],
  ["int", 0], ["Integer", 0], ["long", 0], ["Long", 0], ["double", 0], ["Double", 0], ["float", 0], ["Float", 0], ["BigDecimal", 0],
  ["boolean", false], ["Boolean", false],
  ["UUID", "00000000-0000-0000-0000-000000000000"],
  ["LocalDate", "2024-01-01"],
  ["LocalDateTime", "2024-01-01T00:00:00"],
  ["Instant", "2024-01-01T00:00:00Z"],
]);

export const JAVA_COLLECTION_TYPES: ReadonlySet<string> = new Set(["List", "Set", "Map", "Collection", "Iterable", "Optional"]);

export const PAGING_QUERY_PARAMETERS: readonly EndpointParameter[] = [
  { name: "page", type: "integer", required: false, in: "query", example: 0 },
  { name: "size", type: "integer", required: false, in: "query", example: 20 },
  { name: "sort", type: "string", required: false, in: "query", example: "id,asc" },
];

/** Removes everything from the first "<" to the last ">". */
export function withoutTypeArguments(type: string): string {
  const open = type.indexOf("<");
  const close = type.lastIndexOf(">");
  return open !== -1 && close > open ? type.slice(0, open) + type.slice(close + 1) : type;
}

export function simpleTypeName(type: string): string {
  const bare = withoutTypeArguments(type.split(/\s+/).filter((word) => word !== "").join(" "));
  const last = bare.slice(bare.lastIndexOf(".") + 1);
  return last === "" ? bare : last;
}

export function javaSampleValue(type: string): SampleValue {
  const simple = simpleTypeName(type);
  const known = JAVA_SAMPLE_VALUES.get(simple);
  if (known !== undefined) return known;
  if (simple.startsWith("List") || simple.startsWith("Set") || simple.endsWith("[]")) return [];
  if (simple.startsWith("Map")) return {};
  return null;
}

function field(name: string, writtenType: string): JavaModelField {
  return { name, type: simpleTypeName(writtenType), required: !writtenType.includes("Optional") };
}

function recordModels(text: string): ReadModel[] {
  return findRecords(text).map((record) => ({
    name: record.name,
    fields: splitRecordComponents(record.components).flatMap((component) => {
      const words = component
        .replace(/@[\w.]+(?:\s*\([^)]*\))?/g, " ")
        .trim()
        .split(/\s+/)
        .filter((word) => word !== "");
      return words.length >= 2 ? [field(words[words.length - 1], words.slice(0, -1).join(" "))] : [];
    }),
  }));
}

const NOT_FIELD_TYPES = new Set(["class", "interface", "enum", "record"]);

interface ReadModel {
  name: string;
  fields: JavaModelField[];
  /** The simple name of the class it extends, whose fields it inherits. */
  superclass?: string;
}

function classModels(text: string): ReadModel[] {
  const models: ReadModel[] = [];
  for (const head of findClassHeads(text)) {
    const close = matchPlainBraceForward(text, head.brace);
    if (close === -1) continue;
    const fields = findFieldDeclarations(text, head.brace + 1, close)
      .map((declaration) => ({ type: declaration.type.trim(), name: declaration.name }))
      .filter((declaration) => !NOT_FIELD_TYPES.has(declaration.type))
      .map((declaration) => field(declaration.name, declaration.type));
    const superclass = /\bextends\s+([\w.]+)/.exec(text.slice(head.start, head.brace))?.[1];
    if (fields.length > 0 || superclass !== undefined) models.push({ name: head.name, fields, superclass: superclass?.slice(superclass.lastIndexOf(".") + 1) });
  }
  return models;
}

/** A model's fields after those it inherits, base class first, as a form binds them. */
function withInherited(model: ReadModel, byName: ReadonlyMap<string, ReadModel>, seen = new Set<ReadModel>()): JavaModelField[] {
  if (seen.has(model)) return model.fields;
  seen.add(model);
  const base = model.superclass === undefined ? undefined : byName.get(model.superclass);
  const inherited = base ? withInherited(base, byName, seen) : [];
  return [...inherited.filter((entry) => !model.fields.some((own) => own.name === entry.name)), ...model.fields];
}

/** The models of all sources, each under its full name and, while free, its simple name. */
export function buildModelIndex(sources: readonly { text: string }[]): JavaModelIndex {
  const index: JavaModelIndex = new Map();
  const read: Array<{ fullName: string; model: ReadModel }> = [];
  const bySimpleName = new Map<string, ReadModel>();
  for (const source of sources) {
    const packageName = /package\s+([\w.]+)\s*;/.exec(source.text)?.[1];
    const text = blankJavaComments(source.text);
    for (const model of [...recordModels(text), ...classModels(text)]) {
      read.push({ fullName: packageName ? `${packageName}.${model.name}` : model.name, model });
      if (!bySimpleName.has(model.name)) bySimpleName.set(model.name, model);
    }
  }
  for (const { fullName, model } of read) {
    const fields = withInherited(model, bySimpleName);
    if (fields.length === 0) continue;
    const stored: JavaTypeModel = { name: fullName, fields };
    index.set(fullName, stored);
    const simple = fullName.slice(fullName.lastIndexOf(".") + 1);
    if (!index.has(simple)) index.set(simple, stored);
  }
  return index;
}

export function findJavaModel(index: JavaModelIndex, type: string): JavaTypeModel | undefined {
  return index.get(type) ?? index.get(simpleTypeName(type));
}

/** Lists, sets, maps, arrays and optional values stay out of bodies. */
function bodyFields(model: JavaTypeModel): JavaModelField[] {
  return model.fields.filter((entry) => !JAVA_COLLECTION_TYPES.has(entry.type) && !entry.type.endsWith("[]") && !entry.type.includes("<"));
}

function sampleRecord(model: JavaTypeModel): Record<string, SampleValue> {
  return Object.fromEntries(bodyFields(model).map((entry) => [entry.name, javaSampleValue(entry.type)]));
}

export function jsonBodyFromModel(model: JavaTypeModel): EndpointRequestBody {
  const schema = sampleRecord(model);
  return { contentType: "application/json", schema, example: JSON.stringify(schema, null, 2) };
}

// An empty list or record is sent as an empty value.
const formText = (value: SampleValue) => (value === null || typeof value === "object" ? "" : String(value));

export function formBodyFromModel(model: JavaTypeModel): EndpointRequestBody {
  const schema = sampleRecord(model);
  const example = Object.entries(schema)
    .map(([name, value]) => `${encodeURIComponent(name)}=${encodeURIComponent(formText(value))}`)
    .join("&");
  return { contentType: "application/x-www-form-urlencoded", schema, example };
}

export function emptyJsonBody(): EndpointRequestBody {
  return { contentType: "application/json", schema: {}, example: "{}" };
}

export function bodyFromType(type: string, index: JavaModelIndex, kind: "json" | "form", warnings: string[]): EndpointRequestBody {
  const model = findJavaModel(index, type);
  if (model && model.fields.length > 0) return kind === "form" ? formBodyFromModel(model) : jsonBodyFromModel(model);
  if (kind === "form") {
    warnings.push(`Form model '${type}' fields not found; using empty form body`);
    return { contentType: "application/x-www-form-urlencoded", schema: {}, example: "" };
  }
  warnings.push(`DTO schema not found for type '${type}'; using empty JSON body`);
  return emptyJsonBody();
}

export function modelQueryParameters(model: JavaTypeModel): EndpointParameter[] {
  return model.fields
    .filter((entry) => !/^(?:List|Set|Map)/.test(entry.type) && !entry.type.includes("<"))
    .map((entry) => ({
      name: entry.name,
      type: entry.type,
      required: entry.required,
      in: "query",
      example: entry.type === "int" || entry.type === "Integer" || entry.type === "Long" ? 0 : "",
    }));
}
