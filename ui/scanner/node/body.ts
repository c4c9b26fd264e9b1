import type { CallExpression, Node, ObjectExpression } from "@babel/types";
import type { EndpointMiddleware, EndpointRequestBody } from "../core";
import {
  SAMPLE_EMAIL,
  calleeBaseName,
  expressionArguments,
  identifierName,
  importBindings,
  importedProjectFiles,
  isFunctionExpression,
  isFunctionNode,
  makeRequestBody,
  memberPropertyName,
  sampleRecord,
  unwrapHandler,
} from "./analysis";
import type { ImportResolver } from "./analysis";
import type { ParsedFiles, ParsedSource, ProjectFiles } from "./parse";
import { declarationsOf } from "./declarations";
import { filesThatMayDeclare, walkDescendants } from "./parse";

type Sample = Record<string, unknown>;

export const AUTH_ROUTE_SAMPLES: ReadonlyMap<string, readonly (readonly [string, unknown])[]> = new Map([
  ["login", [["email", SAMPLE_EMAIL], ["password", ""]]],
  ["register", [["email", SAMPLE_EMAIL], ["password", ""], ["name", ""]]],
  ["signup", [["email", SAMPLE_EMAIL], ["password", ""], ["name", ""]]],
  ["refresh", [["refreshToken", ""]]],
  ["logout", [["refreshToken", ""]]],
  ["forgotpassword", [["email", SAMPLE_EMAIL]]],
  ["forgot-password", [["email", SAMPLE_EMAIL]]],
  ["resetpassword", [["token", ""], ["password", ""]]],
  ["reset-password", [["token", ""], ["password", ""]]],
  ["google", [["idToken", ""]]],
  ["sync", [["deviceId", ""], ["lastSyncAt", ""]]],
]);

/** A field read from the request body: a value, or a record (a rest element, or one whose own fields are read). */
export interface BodyField {
  kind: "string" | "object";
  fields?: Map<string, BodyField>;
}

export interface CollectedFields {
  fields: Map<string, BodyField>;
  hasBodyAccess: boolean;
}

const BODY_OWNERS = new Set(["req", "request", "ctx"]);

const isBodyAccess = (node: Node | null | undefined): boolean =>
  node?.type === "MemberExpression" && memberPropertyName(node) === "body" && BODY_OWNERS.has(identifierName(node.object) ?? "");

// Properties of any value, never fields of the body.
const VALUE_PROPERTIES = new Set(["length", "constructor", "prototype"]);

/** The field names a member access reads below the body (req.body.user.email gives user, email), or none. */
function bodyFieldPath(node: Node): string[] | undefined {
  const names: string[] = [];
  let current: Node = node;
  while (current.type === "MemberExpression" && !isBodyAccess(current)) {
    const name = memberPropertyName(current);
    if (name === undefined || current.computed) return undefined;
    names.unshift(name);
    current = current.object;
  }
  return isBodyAccess(current) && names.length > 0 ? names : undefined;
}

/** Adds a field path; a field read as a value and then through its own fields becomes a record. */
function addField(fields: Map<string, BodyField>, path: readonly string[], kind: BodyField["kind"] = "string") {
  let level = fields;
  path.forEach((name, index) => {
    let field = level.get(name);
    const last = index === path.length - 1;
    if (!field) {
      field = last ? { kind } : { kind: "object", fields: new Map() };
      level.set(name, field);
    } else if (last && kind === "object" && !field.fields) {
      field.kind = "object";
    }
    if (last) return;
    if (!field.fields) {
      field.kind = "object";
      field.fields = new Map();
    }
    level = field.fields;
  });
}

function addPatternFields(fields: Map<string, BodyField>, pattern: Node, prefix: readonly string[]) {
  if (pattern.type !== "ObjectPattern") return;
  for (const property of pattern.properties) {
    if (property.type === "ObjectProperty") {
      const key = identifierName(property.key) ?? (property.key.type === "StringLiteral" ? property.key.value : undefined);
      if (key === undefined) continue;
      const value = property.value.type === "AssignmentPattern" ? property.value.left : property.value;
      if (value.type === "ObjectPattern") addPatternFields(fields, value, [...prefix, key]);
      else addField(fields, [...prefix, key]);
    } else {
      const rest = identifierName(property.argument);
      if (rest !== undefined) addField(fields, [...prefix, rest], "object");
    }
  }
}

export function collectBodyFields(fn: Node): CollectedFields {
  const collected: CollectedFields = { fields: new Map(), hasBodyAccess: false };
  // Callees whose last name is a method called on a field (req.body.email.trim()), not a field.
  const callees = new Set<Node>();
  walkDescendants(fn, {
    CallExpression(node) {
      if (node.type === "CallExpression") callees.add(node.callee);
    },
    VariableDeclarator(node) {
      if (node.type !== "VariableDeclarator" || !node.init) return;
      if (node.id.type === "ObjectPattern" && isBodyAccess(node.init)) {
        collected.hasBodyAccess = true;
        addPatternFields(collected.fields, node.id, []);
      }
    },
    MemberExpression(node) {
      if (isBodyAccess(node)) {
        collected.hasBodyAccess = true;
        return;
      }
      let path = bodyFieldPath(node);
      if (!path) return;
      collected.hasBodyAccess = true;
      if (callees.has(node) || VALUE_PROPERTIES.has(path.at(-1)!)) path = path.slice(0, -1);
      if (path.length > 0) addField(collected.fields, path);
    },
  });
  return collected;
}

const plainProperties = (node: ObjectExpression) => node.properties.filter((property) => property.type === "ObjectProperty");

function fieldsSample(fields: ReadonlyMap<string, BodyField>): Record<string, unknown> {
  return sampleRecord([...fields].map(([name, field]) => [name, field.fields ? fieldsSample(field.fields) : field.kind === "object" ? {} : ""]));
}

export function bodyFromFields(collected: CollectedFields): EndpointRequestBody | undefined {
  if (collected.fields.size > 0) return makeRequestBody(fieldsSample(collected.fields));
  return collected.hasBodyAccess ? makeRequestBody(sampleRecord()) : undefined;
}

const collectedFields = new WeakMap<Node, CollectedFields>();

/** The fields a function reads, read once per function node. */
function fieldsOf(fn: Node): CollectedFields {
  let collected = collectedFields.get(fn);
  if (!collected) {
    collected = collectBodyFields(fn);
    collectedFields.set(fn, collected);
  }
  return collected;
}

export const bodyFromFunction = (fn: Node) => bodyFromFields(fieldsOf(fn));

export function bodyFromNamedFunction(source: ParsedSource, name: string): EndpointRequestBody | undefined {
  // The last declaration met decides, even when it reads no body.
  const last = declarationsOf(source).namedFunctions.get(name)?.at(-1);
  return (last ? bodyFromFunction(last) : undefined) ?? bodyFromExportedMember(source, name);
}

export function bodyFromExportedMember(source: ParsedSource, name: string): EndpointRequestBody | undefined {
  const last = declarationsOf(source).exportedMembers.get(name)?.at(-1);
  return last ? bodyFromFunction(last) : undefined;
}

function objectMemberFunction(object: ObjectExpression, name: string): Node | undefined {
  let found: Node | undefined;
  for (const property of plainProperties(object)) {
    if (property.type === "ObjectProperty" && identifierName(property.key) === name && isFunctionExpression(property.value)) found = property.value;
  }
  return found;
}

export function bodyFromObjectMember(source: ParsedSource, objectName: string, memberName: string): EndpointRequestBody | undefined {
  let member: Node | undefined;
  for (const init of declarationsOf(source).variableInits.get(objectName) ?? []) {
    if (init.type === "ObjectExpression") member = objectMemberFunction(init, memberName) ?? member;
  }
  return (member ? bodyFromFunction(member) : undefined) ?? bodyFromNamedFunction(source, memberName);
}

export function bodyFromHandler(source: ParsedSource, handler: Node): EndpointRequestBody | undefined {
  // A handler written inline is a function of the route's own file.
  if (isFunctionNode(handler)) return bodyFromFunction(handler);
  if (handler.type === "MemberExpression") {
    const property = memberPropertyName(handler);
    if (property !== undefined) {
      const object = identifierName(handler.object);
      const found = (object !== undefined ? bodyFromObjectMember(source, object, property) : undefined) ?? bodyFromNamedFunction(source, property);
      if (found) return found;
    }
  }
  const lookup = identifierName(handler) ?? memberPropertyName(handler);
  if (lookup === undefined) return undefined;
  const merged: CollectedFields = { fields: new Map(), hasBodyAccess: false };
  const merge = (fn: Node) => {
    const collected = fieldsOf(fn);
    for (const [field, read] of collected.fields) merged.fields.set(field, read);
    merged.hasBodyAccess ||= collected.hasBodyAccess;
  };
  for (const fn of declarationsOf(source).handlerFunctions.get(lookup) ?? []) merge(fn);
  return bodyFromFields(merged);
}

function declares(source: ParsedSource, name: string): boolean {
  const declarations = declarationsOf(source);
  return declarations.namedFunctions.has(name) || declarations.exportedMembers.has(name) || declarations.variableInits.has(name);
}

export function findFunctionBodyInProject(parsed: ParsedFiles, name: string): EndpointRequestBody | undefined {
  for (const source of filesThatMayDeclare(parsed, name)) {
    const body = bodyFromNamedFunction(source, name);
    if (body) return body;
  }
  return undefined;
}

export function bodyFromHandlerAcrossFiles(source: ParsedSource, handlerArg: Node, parsed: ParsedFiles, files: ProjectFiles, resolveImport?: ImportResolver): EndpointRequestBody | undefined {
  const handler = unwrapHandler(handlerArg);
  const local = bodyFromHandler(source, handler);
  if (local) return local;
  if (handler.type === "Identifier") {
    const file = importedProjectFiles(source, source.filePath, files, resolveImport).get(handler.name);
    const imported = file === undefined ? undefined : parsed.get(file);
    if (imported) return bodyFromHandler(imported, handler) ?? bodyFromNamedFunction(imported, handler.name);
    return findFunctionBodyInProject(parsed, handler.name);
  }
  const property = memberPropertyName(handler);
  if (handler.type === "MemberExpression" && property !== undefined) {
    const object = identifierName(handler.object);
    const file = object === undefined ? undefined : importedProjectFiles(source, source.filePath, files, resolveImport).get(object);
    const imported = file === undefined ? undefined : parsed.get(file);
    // The module the object is imported from decides when it declares the member, even when that reads no body.
    if (imported && declares(imported, property)) return bodyFromNamedFunction(imported, property);
    return bodyFromNamedFunction(source, property) ?? findFunctionBodyInProject(parsed, property);
  }
  return undefined;
}

export function schemaCallSample(node: Node | null | undefined): unknown {
  if (node?.type !== "CallExpression" || node.callee.type !== "MemberExpression") return "";
  switch (memberPropertyName(node.callee)) {
    case "number":
      return 0;
    case "boolean":
      return false;
    case "array":
      return [];
    case "object":
      return sampleRecord();
    case "email":
      return SAMPLE_EMAIL;
    case "optional":
      return node.arguments.length > 0 ? schemaCallSample(node.arguments[0]) : "";
    default:
      return "";
  }
}

export function objectSchemaSample(node: Node | null | undefined): Sample | undefined {
  if (node?.type !== "CallExpression" || memberPropertyName(node.callee) !== "object" || node.arguments[0]?.type !== "ObjectExpression") return undefined;
  const sample = sampleRecord();
  for (const property of plainProperties(node.arguments[0])) {
    const key = property.type === "ObjectProperty" ? identifierName(property.key) : undefined;
    if (key !== undefined && property.type === "ObjectProperty") sample[key] = schemaCallSample(property.value);
  }
  return sample;
}

const hasFields = (sample: Sample | undefined): sample is Sample => sample !== undefined && Object.keys(sample).length > 0;

export function schemaBodyByName(source: ParsedSource, name: string): EndpointRequestBody | undefined {
  const names = [name];
  if (!name.endsWith("Schema")) names.push(`${name}Schema`);
  if (!name.endsWith("Validator")) names.push(`${name}Validator`);
  const inits = declarationsOf(source).variableInits;
  for (const candidate of names) {
    let body: EndpointRequestBody | undefined;
    for (const init of inits.get(candidate) ?? []) {
      const sample = objectSchemaSample(init);
      if (hasFields(sample)) body = makeRequestBody(sample);
    }
    if (body) return body;
  }
  return undefined;
}

export function schemaNameVariants(name: string): string[] {
  const variants: string[] = [name];
  const stem = name.replace(/^validate/i, "").replace(/Middleware$/i, "").replace(/Validator$/i, "").replace(/Schema$/i, "");
  if (stem !== "" && stem !== name) {
    variants.push(stem, `${stem}Schema`, `${stem}Validator`, `validate${stem.charAt(0).toUpperCase()}${stem.slice(1)}`);
  }
  if (!name.endsWith("Schema")) variants.push(`${name}Schema`);
  if (!name.endsWith("Validator")) variants.push(`${name}Validator`);
  return [...new Set(variants)];
}

export function celebrateBody(call: CallExpression): EndpointRequestBody | undefined {
  const first = call.arguments[0];
  if (first?.type !== "ObjectExpression") return undefined;
  for (const property of plainProperties(first)) {
    if (property.type !== "ObjectProperty" || identifierName(property.key) !== "body") continue;
    const sample = objectSchemaSample(property.value);
    if (hasFields(sample)) return makeRequestBody(sample);
  }
  return undefined;
}

export function uploadBody(call: CallExpression): EndpointRequestBody {
  const first = call.arguments[0];
  const schema = sampleRecord([[first?.type === "StringLiteral" ? first.value : "file", ""]]);
  if (first?.type === "ArrayExpression") {
    for (const element of first.elements) {
      if (element?.type !== "ObjectExpression") continue;
      for (const property of plainProperties(element)) {
        const key = property.type === "ObjectProperty" ? identifierName(property.key) : undefined;
        if (key !== undefined) schema[key] = "";
      }
    }
  }
  return makeRequestBody(schema, "multipart/form-data");
}

/** Where a name a route file uses is imported from: the project's files and its module resolution. */
export interface ImportLookup {
  files: ProjectFiles;
  resolveImport?: ImportResolver;
}

function schemaBodyForName(source: ParsedSource, name: string, parsed: ParsedFiles, imports?: ImportLookup): EndpointRequestBody | undefined {
  const own = schemaBodyByName(source, name);
  if (own) return own;
  // An imported name's schema is in the module it comes from; the whole project is searched only for a name of unknown origin.
  const file = imports ? importedProjectFiles(source, source.filePath, imports.files, imports.resolveImport).get(name) : undefined;
  const imported = file === undefined ? undefined : parsed.get(file);
  const fromImport = imported ? schemaBodyByName(imported, name) : undefined;
  if (fromImport) return fromImport;
  const known = imported ? declares(imported, name) : imports !== undefined && importBindings(source).has(name);
  for (const other of known ? [] : filesThatMayDeclare(parsed, name)) {
    const found = schemaBodyByName(other, name);
    if (found) return found;
  }
  for (const variant of schemaNameVariants(name)) {
    const found = schemaBodyByName(source, variant);
    if (found) return found;
  }
  return undefined;
}

export function bodyFromValidatorArgument(source: ParsedSource, arg: Node, parsed: ParsedFiles, imports?: ImportLookup): EndpointRequestBody | undefined {
  if (arg.type === "Identifier") return schemaBodyForName(source, arg.name, parsed, imports);
  if (arg.type === "ObjectExpression") {
    const keys = plainProperties(arg).flatMap((property) => {
      const key = property.type === "ObjectProperty" ? identifierName(property.key) : undefined;
      return key === undefined ? [] : [key];
    });
    if (keys.length > 0) return makeRequestBody(sampleRecord(keys.map((key) => [key, ""])));
  }
  const sample = objectSchemaSample(arg);
  return hasFields(sample) ? makeRequestBody(sample) : undefined;
}

const CELEBRATE = /celebrate/i;
const VALIDATOR_CALL = /validate|validation|schema|body/i;
const UPLOAD_CALL = /upload|multer|formidable|busboy/i;
const UPLOAD_METHOD = /single|array|fields|any/i;

export const BODY_PATTERNS: readonly RegExp[] = [CELEBRATE, VALIDATOR_CALL, UPLOAD_CALL, UPLOAD_METHOD];

export function bodyFromRouteArguments(source: ParsedSource, args: readonly Node[], parsed: ParsedFiles, imports?: ImportLookup): EndpointRequestBody | undefined {
  for (const arg of args) {
    if (arg.type === "Identifier") {
      const found = schemaBodyForName(source, arg.name, parsed, imports);
      if (found) return found;
      continue;
    }
    if (arg.type !== "CallExpression") continue;
    const base = calleeBaseName(arg.callee);
    if (base === "") continue;
    if (CELEBRATE.test(base)) {
      const found = celebrateBody(arg);
      if (found) return found;
    }
    if (VALIDATOR_CALL.test(base)) {
      for (const inner of expressionArguments(arg)) {
        const found = bodyFromValidatorArgument(source, inner, parsed, imports);
        if (found) return found;
      }
    }
    if (UPLOAD_CALL.test(base) || UPLOAD_METHOD.test(base)) return uploadBody(arg);
  }
  return undefined;
}

function authSample(key: string): EndpointRequestBody | undefined {
  const entries = AUTH_ROUTE_SAMPLES.get(key);
  return entries ? makeRequestBody(sampleRecord(entries)) : undefined;
}

export function authSampleForPath(path: string): EndpointRequestBody | undefined {
  const segments = path.split("/").filter((segment) => segment !== "");
  const last = segments.at(-1) ?? "";
  return authSample(last.replace(/^:/, "").toLowerCase().replaceAll("_", "-"));
}

export function authSampleForHandler(name: string | undefined): EndpointRequestBody | undefined {
  return name === undefined ? undefined : authSample(name.toLowerCase().replace(/[^a-z0-9]/g, ""));
}

export interface RouteBodyInput {
  source: ParsedSource;
  args: readonly Node[];
  middleware: readonly EndpointMiddleware[];
  method: string;
  fullPath: string;
  parsed: ParsedFiles;
  files: ProjectFiles;
  /** The project's module resolution, for handlers imported through aliases. */
  resolveImport?: ImportResolver;
}

export function inferRouteBody({ source, args, middleware, method, fullPath, parsed, files, resolveImport }: RouteBodyInput): EndpointRequestBody | undefined {
  let body = bodyFromRouteArguments(source, args, parsed, { files, resolveImport });
  const validation = middleware.find((entry) => entry.type === "validation");
  if (validation) body = schemaBodyByName(source, validation.name) ?? body;
  const handler = args.at(-1);
  if (!body && handler) body = bodyFromHandlerAcrossFiles(source, handler, parsed, files, resolveImport);
  if (!body && middleware.some((entry) => entry.type === "upload")) body = makeRequestBody(sampleRecord([["file", ""]]), "multipart/form-data");
  if (!body && (method === "post" || method === "put" || method === "patch")) {
    const unwrapped = handler ? unwrapHandler(handler) : undefined;
    body = authSampleForPath(fullPath) ?? authSampleForHandler(memberPropertyName(unwrapped) ?? identifierName(unwrapped));
  }
  return body;
}
