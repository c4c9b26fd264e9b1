import type { EndpointAuth, EndpointParameter, EndpointRequestBody } from "../core";
import { anglePlaceholders, bracePlaceholders } from "./placeholders";
import { dottedName, isNodeKind, literalValue, walkPythonAst } from "./pyast";
import type { ParsedPythonFile, PyLiteral, PyNode } from "./pyast";

export interface ModelField {
  name: string;
  type: string;
  validation: Record<string, PyLiteral>;
}

export interface ModelClass {
  name: string;
  fields: ModelField[];
}

export type ModelTable = Map<string, ModelClass>;

export const SAMPLE_EMAIL = "user@example.org";
export const SAMPLE_URL = "https://example.org";
export const SAMPLE_UUID = "550e8400-e29b-41d4-a716-446655440000";

const MODEL_BASE_WORDS = ["BaseModel", "Schema", "Serializer", "ModelSerializer", "Form"];
const FIELD_CALLS = ["Field", "Query", "Path", "Body", "Form", "File"];
const VALIDATION_KEYS = new Set(["min_length", "max_length", "gt", "ge", "lt", "le", "regex"]);

/** The default and validation a field's definition gives; `hasDefault` tells a default of None from none at all. */
export function analyseFieldCall(value: PyNode | null | undefined): { hasDefault: boolean; default?: PyLiteral; validation: Record<string, PyLiteral> } {
  const validation: Record<string, PyLiteral> = {};
  if (!value) return { hasDefault: false, validation };
  if (!isNodeKind(value, "Call")) {
    const literal = literalValue(value);
    return { hasDefault: literal !== undefined, default: literal, validation };
  }
  const callee = dottedName(value.func as PyNode) ?? "";
  if (!FIELD_CALLS.some((name) => callee.endsWith(name))) return { hasDefault: false, validation };
  let hasDefault = false;
  let fallback: PyLiteral | undefined;
  const first = (value.args as PyNode[])[0];
  if (first) {
    fallback = literalValue(first);
    hasDefault = fallback !== undefined;
  }
  for (const keyword of value.keywords as PyNode[]) {
    const name = keyword.arg as string | null;
    const literal = literalValue(keyword.value as PyNode) ?? null;
    if (name === "default") {
      fallback = literal;
      hasDefault = true;
    } else if (name === "example" || (name !== null && VALIDATION_KEYS.has(name))) {
      validation[name] = literal;
    }
  }
  return { hasDefault, default: fallback, validation };
}

export function annotationType(annotation: PyNode | null | undefined): string {
  if (!annotation) return "any";
  const name = dottedName(annotation);
  if (name !== undefined) {
    if (name.startsWith("Optional") || name.startsWith("typing.Optional")) return "str";
    if (name.startsWith("List") || name.startsWith("typing.List")) return "List[any]";
    if (name.startsWith("Dict") || name.startsWith("typing.Dict")) return "Dict";
    if (name.startsWith("Annotated")) return "str";
    return name.slice(name.lastIndexOf(".") + 1);
  }
  if (annotation._type === "Subscript") {
    const base = dottedName(annotation.value as PyNode) ?? "any";
    const slice = annotation.slice as PyNode;
    const first = slice._type === "Tuple" ? (slice.elts as PyNode[])[0] : slice;
    const is = (word: string) => base === word || base.endsWith(`.${word}`);
    if (is("Optional")) return dottedName(first) ?? "str";
    if (is("Annotated")) return annotationType(first);
    if (is("List")) return `List[${dottedName(slice) ?? "any"}]`;
    return "any";
  }
  if (annotation._type === "BinOp" && (annotation.op as PyNode)._type === "BitOr") {
    const right = annotation.right as PyNode;
    if (right._type === "Constant" && right.value === null) return annotationType(annotation.left as PyNode);
  }
  return "any";
}

function readModelFields(classNode: PyNode): ModelField[] {
  const fields: ModelField[] = [];
  for (const statement of classNode.body as PyNode[]) {
    if (statement._type === "AnnAssign") {
      const target = statement.target as PyNode;
      if (target._type !== "Name" || (target.id as string).startsWith("_")) continue;
      fields.push({ name: target.id as string, type: annotationType(statement.annotation as PyNode), validation: analyseFieldCall(statement.value as PyNode | null).validation });
    } else if (statement._type === "Assign") {
      for (const target of statement.targets as PyNode[]) {
        if (target._type !== "Name") continue;
        const analysed = analyseFieldCall(statement.value as PyNode);
        if (Object.keys(analysed.validation).length > 0 || analysed.hasDefault) fields.push({ name: target.id as string, type: "str", validation: analysed.validation });
      }
    }
  }
  return fields;
}

/** A model class of one ClassDef, whatever its bases, or undefined when it has no fields. */
export function readModelClass(classNode: PyNode): ModelClass | undefined {
  const fields = readModelFields(classNode);
  return fields.length > 0 ? { name: classNode.name as string, fields } : undefined;
}

export function collectModelClasses(files: ParsedPythonFile[], into: ModelTable = new Map()): ModelTable {
  for (const file of files) {
    walkPythonAst(file.ast, (node) => {
      if (node._type !== "ClassDef") return;
      const isModel = (node.bases as PyNode[]).some((base) => {
        const name = dottedName(base) ?? "";
        return MODEL_BASE_WORDS.some((word) => name.includes(word));
      });
      if (!isModel) return;
      const fields = readModelFields(node);
      if (fields.length > 0) into.set(node.name as string, { name: node.name as string, fields });
    });
  }
  return into;
}

export const findModel = (models: ModelTable, name: string): ModelClass | undefined => models.get(name);

export function sampleValue(type: string, validation?: Record<string, PyLiteral>): PyLiteral {
  if (validation && Object.hasOwn(validation, "example")) return validation.example;
  let base = type.replace(/^List\[/, "").replace(/\]$/, "");
  base = base.replace(/^Optional\[/, "").replace(/\]$/, "");
  switch (base) {
    case "EmailStr":
    case "email":
      return SAMPLE_EMAIL;
    case "UUID":
    case "uuid":
      return SAMPLE_UUID;
    case "HttpUrl":
    case "url":
      return SAMPLE_URL;
    case "int":
    case "integer": {
      const ge = validation?.ge;
      return ge !== undefined && ge !== null && ge !== 0 && ge !== "" ? Number(ge) : 0;
    }
    case "float":
    case "decimal":
    case "Decimal":
      return 0;
    case "bool":
    case "boolean":
      return true;
    case "datetime":
      return "2026-01-01T00:00:00Z";
    case "date":
      return "2026-01-01";
    case "phone":
      return "9876543210";
    case "str":
    case "string": {
      const length = Number(validation?.min_length ?? 0);
      return Number.isFinite(length) && length > 0 ? "a".repeat(length) : "";
    }
    case "List":
    case "list":
    case "Set":
    case "set":
      return [];
    case "Dict":
    case "dict":
      return {};
  }
  const lower = type.toLowerCase();
  if (lower.startsWith("list[")) return [];
  if (lower.startsWith("dict")) return {};
  if (lower === "optional") return null;
  return "";
}

export function modelRequestBody(model: ModelClass): EndpointRequestBody {
  const schema: Record<string, PyLiteral> = {};
  for (const field of model.fields) schema[field.name] = sampleValue(field.type, field.validation);
  return { contentType: "application/json", schema, example: JSON.stringify(schema, null, 2) };
}

const PARAM_TYPES: Record<string, string> = { int: "int", integer: "int", str: "str", string: "str", uuid: "UUID", float: "float", bool: "bool", path: "str" };
const normalizeParamType = (converter: string) => PARAM_TYPES[converter.toLowerCase()] ?? converter;
const exampleText = (value: PyLiteral) => (typeof value === "string" ? value : JSON.stringify(value));

export function extractPythonPathParameters(path: string): EndpointParameter[] {
  const found: Array<{ name: string; converter?: string }> = [];
  for (const { name, converter } of bracePlaceholders(path)) found.push({ name, converter });
  for (const { name, converter } of anglePlaceholders(path)) found.push({ name, converter });
  const seen = new Set<string>();
  const parameters: EndpointParameter[] = [];
  for (const { name, converter } of found) {
    if (seen.has(name)) continue;
    seen.add(name);
    const type = converter === undefined ? "str" : normalizeParamType(converter);
    parameters.push({ name, type, required: true, in: "path", example: exampleText(sampleValue(type)) });
  }
  return parameters;
}

export const pythonExampleText = exampleText;

export function inferPythonAuthentication(text: string): EndpointAuth | undefined {
  const dependencies = [...text.matchAll(/Depends\s*\(\s*([a-zA-Z_][a-zA-Z0-9_]*)/g)].map((match) => match[1]);
  const bearer = (): EndpointAuth => ({ type: "bearer", scheme: "Bearer", middleware: dependencies, required: true });
  if (/Depends\s*\(\s*get_current_user|Depends\s*\(\s*oauth2_scheme|Security\s*\(/.test(text)) return bearer();
  if (dependencies.some((name) => /auth|token|user|oauth/i.test(name))) return bearer();
  if (/login_required/.test(text)) return { type: "session", required: true };
  if (/permission_classes\s*=\s*\[/.test(text)) return /IsAuthenticated/.test(text) ? { type: "bearer", required: true } : { type: "custom", required: false };
  if (/OAuth2PasswordBearer|OAuth2AuthorizationCodeBearer/.test(text)) return { type: "oauth2", scheme: "Bearer", required: true };
  if (/HTTPBearer|HTTPAuthorizationCredentials/.test(text)) return { type: "bearer", scheme: "Bearer", required: true };
  if (/APIKeyHeader|APIKeyQuery|APIKeyCookie/.test(text)) return { type: "apikey", required: true };
  if (/HTTPBasic|HTTPBasicCredentials|basic_auth/.test(text)) return { type: "basic", required: true };
  if (/jwt\.decode|jwt\.encode|PyJWT|python-jose/.test(text)) return { type: "bearer", scheme: "JWT", required: true };
  if (/permission_classes|IsAuthenticated|authentication_classes/.test(text)) return { type: "bearer", scheme: "Token", required: true };
  if (/request\.user|get_current_user|get_current_active_user/.test(text)) return { type: "bearer", required: true };
  if (/Authorization/.test(text) && /Header|header/.test(text)) return { type: "bearer", required: true };
  return undefined;
}
