import type { ClassDeclaration, ClassMethod, Decorator, Node, TSType } from "@babel/types";
import { newId } from "../../foundation/model";
import type { EndpointRequestBody, ScanContext, ScannedEndpoint } from "../core";
import { trimSlashes } from "../core";
import { SAMPLE_EMAIL, extractPathParameters, identifierName, importedProjectFiles, literalText, makeRequestBody, memberPropertyName, sampleRecord } from "./analysis";
import type { ImportResolver } from "./analysis";
import { readNestApplication, readVersion } from "./nestApplication";
import type { NestApplication, Version } from "./nestApplication";
import type { ParsedFiles, ParsedSource, ProjectFiles } from "./parse";
import { filesThatMayDeclare, walkSource } from "./parse";
import type { Program } from "./program/interpreter";
import { loadProjectSources } from "./program/projectProgram";
import { isTestFile } from "./program/testFiles";
import type { Scope, Value } from "./program/values";
import { textOf } from "./program/values";

export const NEST_ROUTE_DECORATORS: ReadonlySet<string> = new Set(["Get", "Post", "Put", "Patch", "Delete", "Options", "Head", "All"]);

export const NEST_SAMPLE_BODIES: ReadonlyMap<string, readonly string[]> = new Map([
  ["login", ["email", "password"]],
  ["register", ["email", "password", "name"]],
  ["signup", ["email", "password", "name"]],
  ["refresh", ["refreshToken"]],
  ["logout", ["refreshToken"]],
  ["forgotpassword", ["email"]],
  ["resetpassword", ["token", "password"]],
  ["google", ["idToken"]],
  ["sync", ["deviceId", "lastSyncAt"]],
]);

export const NEST_UPLOAD_INTERCEPTOR = /FileInterceptor|FilesInterceptor|AnyFilesInterceptor/i;

/** The plain name a decorator calls (`@Get()` gives Get), or none. */
function decoratorCall(decorator: Decorator): { name: string; args: Node[] } | undefined {
  const expression = decorator.expression;
  if (expression.type !== "CallExpression") return undefined;
  const name = identifierName(expression.callee);
  return name === undefined ? undefined : { name, args: expression.arguments as Node[] };
}

const decoratorsOf = (node: { decorators?: Decorator[] | null }) => node.decorators ?? [];

export function joinNestPath(controllerPath: string, methodPath: string): string {
  const seam = controllerPath !== "" && methodPath !== "" && !controllerPath.endsWith("/") && !methodPath.startsWith("/") ? "/" : "";
  let path = `${controllerPath}${seam}${methodPath}`.replaceAll("\\", "/");
  if (!path.startsWith("/")) path = `/${path}`;
  return path.replace(/\/{2,}/g, "/");
}

export function displayName(handler: string): string {
  const spaced = handler.replace(/[A-Z]/g, (capital) => ` ${capital}`);
  return (spaced.charAt(0).toUpperCase() + spaced.slice(1)).trim();
}

export function validatorSample(decorators: readonly Decorator[]): unknown {
  for (const decorator of decorators) {
    switch (decoratorCall(decorator)?.name) {
      case "IsEmail":
        return SAMPLE_EMAIL;
      case "IsBoolean":
        return false;
      case "IsNumber":
      case "IsInt":
        return 0;
      case "IsArray":
        return [];
      case "IsString":
      case "IsNotEmpty":
      case "MinLength":
      case "MaxLength":
        return "";
    }
  }
  return undefined;
}

type Signature = Extract<Node, { type: "TSPropertySignature" }>;

function signatureKey(member: Node): string | undefined {
  if (member.type !== "TSPropertySignature") return undefined;
  return member.key.type === "StringLiteral" ? member.key.value : identifierName(member.key);
}

function signaturesSample(members: readonly Node[]): Record<string, unknown> {
  const sample = sampleRecord();
  for (const member of members) {
    const key = signatureKey(member);
    if (key !== undefined) sample[key] = typeSample((member as Signature).typeAnnotation?.typeAnnotation);
  }
  return sample;
}

export function typeSample(type: TSType | null | undefined): unknown {
  switch (type?.type) {
    case "TSNumberKeyword":
      return 0;
    case "TSBooleanKeyword":
      return false;
    case "TSArrayType":
      return [];
    case "TSTypeLiteral":
      return signaturesSample(type.members);
    default:
      return "";
  }
}

function classSample(klass: ClassDeclaration): Record<string, unknown> {
  const sample = sampleRecord();
  for (const member of klass.body.body) {
    if (member.type !== "ClassProperty") continue;
    const key = member.key.type === "StringLiteral" ? member.key.value : identifierName(member.key);
    if (key === undefined) continue;
    const annotation = member.typeAnnotation?.type === "TSTypeAnnotation" ? member.typeAnnotation.typeAnnotation : undefined;
    sample[key] = validatorSample(decoratorsOf(member)) ?? typeSample(annotation);
  }
  return sample;
}

type TypeDeclaration = Extract<Node, { type: "ClassDeclaration" | "TSInterfaceDeclaration" | "TSTypeAliasDeclaration" }>;

const typeDeclarations = new WeakMap<ParsedSource, Map<string, TypeDeclaration>>();

/** The last class, interface or type alias of each name in a file, found by one walk and kept with the file. */
function declaredTypes(source: ParsedSource): Map<string, TypeDeclaration> {
  let found = typeDeclarations.get(source);
  if (found) return found;
  found = new Map();
  const declarations = found;
  walkSource(source, {
    ClassDeclaration(node) {
      if (node.type === "ClassDeclaration" && node.id) declarations.set(node.id.name, node);
    },
    TSInterfaceDeclaration(node) {
      if (node.type === "TSInterfaceDeclaration") declarations.set(node.id.name, node);
    },
    TSTypeAliasDeclaration(node) {
      if (node.type === "TSTypeAliasDeclaration") declarations.set(node.id.name, node);
    },
  });
  typeDeclarations.set(source, declarations);
  return declarations;
}

function dtoSampleIn(source: ParsedSource, typeName: string): Record<string, unknown> | undefined {
  const declaration = declaredTypes(source).get(typeName);
  let sample: Record<string, unknown> | undefined;
  if (declaration?.type === "ClassDeclaration") sample = classSample(declaration);
  else if (declaration?.type === "TSInterfaceDeclaration") sample = signaturesSample(declaration.body.body);
  else if (declaration?.type === "TSTypeAliasDeclaration" && declaration.typeAnnotation.type === "TSTypeLiteral") sample = signaturesSample(declaration.typeAnnotation.members);
  return sample && Object.keys(sample).length > 0 ? sample : undefined;
}

/**
 * The module a type name was imported from, following re-exports (`export *`,
 * `export { X } from`) through the project's module resolution.
 */
function declaringModule(typeName: string, source: ParsedSource, parsed: ParsedFiles, resolveImport: ImportResolver | undefined, depth = 0): ParsedSource | undefined {
  if (depth > 6) return undefined;
  if (declaredTypes(source).has(typeName)) return source;
  for (const statement of source.ast.program.body) {
    let specifier: string | undefined;
    let imported = typeName;
    if (statement.type === "ImportDeclaration") {
      const binding = statement.specifiers.find((item) => item.local.name === typeName && item.type === "ImportSpecifier");
      if (binding?.type === "ImportSpecifier") {
        specifier = statement.source.value;
        imported = binding.imported.type === "Identifier" ? binding.imported.name : binding.imported.value;
      }
    } else if (statement.type === "ExportAllDeclaration" && depth > 0) {
      specifier = statement.source.value;
    } else if (statement.type === "ExportNamedDeclaration" && statement.source && depth > 0) {
      const binding = statement.specifiers.find((item) => (item.exported.type === "Identifier" ? item.exported.name : item.exported.value) === typeName);
      if (binding?.type === "ExportSpecifier") {
        specifier = statement.source.value;
        imported = binding.local.name;
      }
    }
    if (specifier === undefined) continue;
    const file = resolveImport ? resolveImport(specifier, source.filePath) : undefined;
    const module = file === undefined ? undefined : parsed.get(file);
    const found = module ? declaringModule(imported, module, parsed, resolveImport, depth + 1) : undefined;
    if (found) return found;
    if (statement.type === "ImportDeclaration") break;
  }
  return undefined;
}

/**
 * The body of a DTO named by a type: the module it was imported from
 * (aliases and re-exports followed), the method's own module, the files the
 * module imports, then any file whose text holds the name.
 */
export function findDtoBody(typeName: string, source: ParsedSource, parsed: ParsedFiles, files: ProjectFiles, resolveImport?: ImportResolver): EndpointRequestBody | undefined {
  const declaring = declaringModule(typeName, source, parsed, resolveImport);
  const imported = [...new Set(importedProjectFiles(source, source.filePath, files, resolveImport).values())];
  const candidates = [...(declaring ? [declaring] : []), source, ...imported.flatMap((file) => parsed.get(file) ?? [])];
  for (const module of candidates) {
    const sample = dtoSampleIn(module, typeName);
    if (sample) return makeRequestBody(sample);
  }
  for (const module of filesThatMayDeclare(parsed, typeName)) {
    const sample = dtoSampleIn(module, typeName);
    if (sample) return makeRequestBody(sample);
  }
  return undefined;
}

const annotationOf = (node: Node) => ("typeAnnotation" in node && node.typeAnnotation?.type === "TSTypeAnnotation" ? node.typeAnnotation.typeAnnotation : undefined);

/** The sample a `Body` parameter stands for: its DTO's fields, or the fields it destructures. */
function parameterSample(param: Node, source: ParsedSource, parsed: ParsedFiles, files: ProjectFiles, resolveImport?: ImportResolver): Record<string, unknown> | undefined {
  if (param.type === "Identifier") {
    const typeName = referencedTypeName(annotationOf(param));
    return typeName === undefined ? undefined : findDtoBody(typeName, source, parsed, files, resolveImport)?.schema;
  }
  if (param.type !== "ObjectPattern") return undefined;
  const sample = sampleRecord();
  for (const property of param.properties) {
    if (property.type === "ObjectProperty") {
      const key = identifierName(property.key);
      if (key !== undefined) sample[key] = "";
    } else {
      const rest = identifierName(property.argument);
      if (rest !== undefined) sample[rest] = sampleRecord();
    }
  }
  return Object.keys(sample).length > 0 ? sample : undefined;
}

function referencedTypeName(type: TSType | undefined): string | undefined {
  if (type?.type !== "TSTypeReference") return undefined;
  const name = type.typeName;
  if (name.type === "Identifier") return name.name;
  if (name.type === "TSQualifiedName") return name.right.name;
  return undefined;
}

export function inferNestRequestBody(method: ClassMethod, source: ParsedSource, parsed: ParsedFiles, files: ProjectFiles, resolveImport?: ImportResolver): EndpointRequestBody | undefined {
  const apiFields: string[] = [];
  for (const decorator of decoratorsOf(method)) {
    const call = decoratorCall(decorator);
    if (call?.name !== "ApiBody" || call.args[0]?.type !== "ObjectExpression") continue;
    for (const property of call.args[0].properties) {
      if (property.type !== "ObjectProperty" || identifierName(property.key) !== "schema" || property.value.type !== "ObjectExpression") continue;
      for (const field of property.value.properties) {
        const key = field.type === "ObjectProperty" || field.type === "ObjectMethod" ? identifierName(field.key) : undefined;
        if (key !== undefined) apiFields.push(key);
      }
    }
  }
  if (apiFields.length > 0) return makeRequestBody(sampleRecord(apiFields.map((field) => [field, ""])));

  for (const decorator of decoratorsOf(method)) {
    const call = decoratorCall(decorator);
    const inner = call?.name === "UseInterceptors" ? call.args[0] : undefined;
    if (inner?.type !== "CallExpression") continue;
    const name = identifierName(inner.callee) ?? memberPropertyName(inner.callee);
    if (name !== undefined && NEST_UPLOAD_INTERCEPTOR.test(name)) {
      const field = inner.arguments[0]?.type === "StringLiteral" ? inner.arguments[0].value : "file";
      return makeRequestBody(sampleRecord([[field, ""]]), "multipart/form-data");
    }
  }

  // @Body('name') takes one field of the body; each such parameter adds its field.
  const keyed = sampleRecord();
  for (const param of method.params) {
    const decorated = param.type === "TSParameterProperty" ? param.parameter : param;
    const body = decoratorsOf(param as { decorators?: Decorator[] | null }).map(decoratorCall).find((call) => call?.name === "Body");
    if (!body) continue;
    const key = literalText(body.args[0]);
    const sample = parameterSample(decorated, source, parsed, files, resolveImport);
    if (key !== undefined) {
      keyed[key] = sample ?? (decorated.type === "Identifier" ? typeSample(annotationOf(decorated)) : "");
      continue;
    }
    if (sample && Object.keys(keyed).length === 0) return makeRequestBody(sample);
  }
  if (Object.keys(keyed).length > 0) return makeRequestBody(keyed);

  const handler = identifierName(method.key);
  const fields = handler === undefined ? undefined : NEST_SAMPLE_BODIES.get(handler.toLowerCase());
  return fields ? makeRequestBody(sampleRecord(fields.map((field) => [field, field === "email" ? SAMPLE_EMAIL : ""]))) : undefined;
}

/** The paths a `Controller` or route decorator argument gives: a text, a list of texts, or an options object's `path`. */
function decoratorPaths(value: Value): string[] {
  const read = (item: Value) => textOf(item);
  if (value.kind === "undefined") return [""];
  if (value.kind === "object") return decoratorPaths(value.props.get("path") ?? { kind: "undefined" });
  if (value.kind === "array") {
    const texts = value.items.map(read).filter((text): text is string => text !== undefined);
    return texts.length > 0 ? texts : [""];
  }
  const text = read(value);
  return text === undefined ? [] : [text];
}


interface ControllerContext {
  source: ParsedSource;
  scope: Scope | undefined;
  program: Program;
  application: NestApplication;
  parsed: ParsedFiles;
  files: ProjectFiles;
  resolveImport: ImportResolver;
}

function controllerEndpoints(klass: ClassDeclaration, context: ControllerContext): ScannedEndpoint[] {
  const { source, scope, program, application } = context;
  const evaluate = (node: Node | undefined): Value => (node === undefined ? { kind: "undefined" } : scope ? program.evaluate(node, scope) : textValue(literalText(node)));
  let controllerPaths = [""];
  let controllerVersion: Version;
  // Decorators apply bottom-up and each one overwrites the path, so the first written is the one that holds.
  const controllerCall = decoratorsOf(klass).map(decoratorCall).find((call) => call?.name === "Controller");
  if (controllerCall) {
    const argument = evaluate(controllerCall.args[0]);
    controllerPaths = decoratorPaths(argument);
    controllerVersion = argument.kind === "object" ? readVersion(argument.props.get("version")) : undefined;
  }
  const className = klass.id?.name ?? "Controller";
  const folderName = className.replace(/Controller$/, "");
  const modulePath = trimSlashes(application.modulePaths.get(application.controllerModules.get(className) ?? "") ?? "");
  const endpoints: ScannedEndpoint[] = [];
  for (const member of klass.body.body) {
    if (member.type !== "ClassMethod" && member.type !== "ClassProperty") continue;
    const handler = identifierName(member.key) ?? "handler";
    const decorators = decoratorsOf(member);
    const guarded = decorators.some((decorator) => decoratorCall(decorator)?.name === "UseGuards");
    const versionCall = decorators.map(decoratorCall).find((call) => call?.name === "Version");
    const version = (versionCall ? readVersion(evaluate(versionCall.args[0])) : undefined) ?? controllerVersion ?? application.versioning?.defaultVersion;
    const versionSegments = application.versioning && version && version !== "neutral" ? version.map((text) => `${application.versioning!.prefix}${text}`) : [""];
    // As on the class, the first route decorator written is the one that holds.
    const call = decorators.map(decoratorCall).find((candidate) => candidate !== undefined && NEST_ROUTE_DECORATORS.has(candidate.name));
    if (call) {
      const method = call.name.toUpperCase() === "ALL" ? "GET" : call.name.toUpperCase();
      const requestBody = member.type === "ClassMethod" ? inferNestRequestBody(member, source, context.parsed, context.files, context.resolveImport) : undefined;
      for (const controllerPath of controllerPaths) {
        for (const methodPath of decoratorPaths(evaluate(call.args[0]))) {
          const own = joinNestPath(joinNestPath(modulePath, controllerPath), methodPath);
          const excluded = application.prefixExcludes.some((exclude) => trimSlashes(exclude.path) === trimSlashes(own) && (exclude.method === undefined || exclude.method === method));
          for (const versionSegment of versionSegments) {
            const prefix = [excluded ? "" : trimSlashes(application.globalPrefix), versionSegment].filter((part) => part !== "").join("/");
            const path = joinNestPath(prefix, own.replace(/^\//, ""));
            endpoints.push({
              id: newId(),
              name: displayName(handler),
              method,
              path: path === "" ? "/" : path,
              description: `NestJS ${className}.${handler}`,
              tags: ["nestjs", folderName],
              folder: [folderName],
              headers: [],
              authentication: guarded ? { type: "custom", required: true } : undefined,
              queryParameters: [],
              pathParameters: extractPathParameters(path),
              requestBody,
              responses: [{ statusCode: 200 }],
              middleware: guarded ? [{ name: "UseGuards", type: "auth" }] : [],
              sourceFile: source.filePath,
              controller: className,
              handler,
              lineNumber: member.loc?.start.line,
              framework: "nestjs",
              warnings: [...application.warnings],
            });
          }
        }
      }
    }
  }
  return endpoints;
}

const textValue = (text: string | undefined): Value => (text === undefined ? { kind: "unknown" } : { kind: "string", value: text });

/**
 * The routes of a NestJS application, read from its controllers' decorators
 * with the global prefix, URI versions and RouterModule paths its start-up
 * and modules give them. Decorator arguments are read as values, so paths
 * kept in constants of other files are followed.
 */
export async function scanNestProject(context: ScanContext): Promise<ScannedEndpoint[]> {
  const sources = await loadProjectSources({ ...context, options: { projectPath: context.projectPath, maxFiles: context.options?.maxFiles } });
  const { program, texts, parsed, files } = sources;
  const application = readNestApplication(sources);
  const resolveImport: ImportResolver = (specifier, importer) => {
    const target = sources.resolver.resolve(specifier, importer);
    return target && "file" in target ? target.file : undefined;
  };
  const endpoints: ScannedEndpoint[] = [];
  for (const [path, text] of texts) {
    if (isTestFile(path) || (!text.includes("@Controller") && !text.includes("@Get"))) continue;
    const record = program.load(path);
    const source = record?.source ?? parsed.get(path);
    if (!source) continue;
    walkSource(source, {
      ClassDeclaration(node) {
        if (node.type === "ClassDeclaration") endpoints.push(...controllerEndpoints(node, { source, scope: record?.scope, program, application, parsed, files, resolveImport }));
      },
    });
  }
  return endpoints;
}
