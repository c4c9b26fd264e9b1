import type { ClassDeclaration, ClassMethod, Decorator, Node, TSType } from "@babel/types";
import { newId } from "../../foundation/model";
import { collectSourceFiles } from "../core";
import type { EndpointRequestBody, ScanContext, ScannedEndpoint } from "../core";
import { SAMPLE_EMAIL, extractPathParameters, toForwardSlashes, identifierName, importedProjectFiles, literalText, makeRequestBody, memberPropertyName, sampleRecord } from "./analysis";
import type { ParsedFiles, ParsedSource, ProjectFiles } from "./parse";
import { parseSourceCached, walkSource } from "./parse";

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

function dtoSampleIn(source: ParsedSource, typeName: string): Record<string, unknown> | undefined {
  let sample: Record<string, unknown> | undefined;
  walkSource(source, {
    ClassDeclaration(node) {
      if (node.type === "ClassDeclaration" && node.id?.name === typeName) sample = classSample(node);
    },
    TSInterfaceDeclaration(node) {
      if (node.type === "TSInterfaceDeclaration" && node.id.name === typeName) sample = signaturesSample(node.body.body);
    },
    TSTypeAliasDeclaration(node) {
      if (node.type !== "TSTypeAliasDeclaration" || node.id.name !== typeName) return;
      sample = node.typeAnnotation.type === "TSTypeLiteral" ? signaturesSample(node.typeAnnotation.members) : undefined;
    },
  });
  return sample && Object.keys(sample).length > 0 ? sample : undefined;
}

export function findDtoBody(typeName: string, source: ParsedSource, parsed: ParsedFiles, files: ProjectFiles): EndpointRequestBody | undefined {
  const imported = [...new Set(importedProjectFiles(source, source.filePath, files).values())];
  const modules = [source, ...imported.flatMap((file) => parsed.get(file) ?? []), ...parsed.values()];
  for (const module of modules) {
    const sample = dtoSampleIn(module, typeName);
    if (sample) return makeRequestBody(sample);
  }
  return undefined;
}

function referencedTypeName(type: TSType | undefined): string | undefined {
  if (type?.type !== "TSTypeReference") return undefined;
  const name = type.typeName;
  if (name.type === "Identifier") return name.name;
  if (name.type === "TSQualifiedName") return name.right.name;
  return undefined;
}

export function inferNestRequestBody(method: ClassMethod, source: ParsedSource, parsed: ParsedFiles, files: ProjectFiles): EndpointRequestBody | undefined {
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

  for (const param of method.params) {
    const decorated = param.type === "TSParameterProperty" ? param.parameter : param;
    if (!decoratorsOf(param as { decorators?: Decorator[] | null }).some((decorator) => decoratorCall(decorator)?.name === "Body")) continue;
    if (decorated.type === "Identifier") {
      const annotation = decorated.typeAnnotation?.type === "TSTypeAnnotation" ? decorated.typeAnnotation.typeAnnotation : undefined;
      const typeName = referencedTypeName(annotation);
      const body = typeName === undefined ? undefined : findDtoBody(typeName, source, parsed, files);
      if (body) return body;
    } else if (decorated.type === "ObjectPattern") {
      const sample = sampleRecord();
      for (const property of decorated.properties) {
        if (property.type === "ObjectProperty") {
          const key = identifierName(property.key);
          if (key !== undefined) sample[key] = "";
        } else {
          const rest = identifierName(property.argument);
          if (rest !== undefined) sample[rest] = sampleRecord();
        }
      }
      if (Object.keys(sample).length > 0) return makeRequestBody(sample);
    }
  }

  const handler = identifierName(method.key);
  const fields = handler === undefined ? undefined : NEST_SAMPLE_BODIES.get(handler.toLowerCase());
  return fields ? makeRequestBody(sampleRecord(fields.map((field) => [field, field === "email" ? SAMPLE_EMAIL : ""]))) : undefined;
}

function controllerEndpoints(klass: ClassDeclaration, source: ParsedSource, parsed: ParsedFiles, files: ProjectFiles): ScannedEndpoint[] {
  let controllerPath = "";
  for (const decorator of decoratorsOf(klass)) {
    const call = decoratorCall(decorator);
    if (call?.name === "Controller") controllerPath = literalText(call.args[0]) ?? "";
  }
  const className = klass.id?.name ?? "Controller";
  const folderName = className.replace(/Controller$/, "");
  const endpoints: ScannedEndpoint[] = [];
  for (const member of klass.body.body) {
    if (member.type !== "ClassMethod" && member.type !== "ClassProperty") continue;
    const handler = identifierName(member.key) ?? "handler";
    const decorators = decoratorsOf(member);
    const guarded = decorators.some((decorator) => decoratorCall(decorator)?.name === "UseGuards");
    for (const decorator of decorators) {
      const call = decoratorCall(decorator);
      if (!call || !NEST_ROUTE_DECORATORS.has(call.name)) continue;
      const path = joinNestPath(controllerPath, literalText(call.args[0]) ?? "");
      const method = call.name.toUpperCase();
      endpoints.push({
        id: newId(),
        name: displayName(handler),
        method: method === "ALL" ? "GET" : method,
        path,
        description: `NestJS ${className}.${handler}`,
        tags: ["nestjs", folderName],
        folder: [folderName],
        headers: [],
        authentication: guarded ? { type: "custom", required: true } : undefined,
        queryParameters: [],
        pathParameters: extractPathParameters(path),
        requestBody: member.type === "ClassMethod" ? inferNestRequestBody(member, source, parsed, files) : undefined,
        responses: [{ statusCode: 200 }],
        middleware: guarded ? [{ name: "UseGuards", type: "auth" }] : [],
        sourceFile: source.filePath,
        controller: className,
        handler,
        lineNumber: member.loc?.start.line,
        framework: "nestjs",
        warnings: [],
      });
    }
  }
  return endpoints;
}

/** The routes of a NestJS application, read from its controllers' decorators. */
export async function scanNestProject(context: ScanContext): Promise<ScannedEndpoint[]> {
  const entries = await collectSourceFiles(context.fs, context.projectPath, { maxFiles: context.options?.maxFiles });
  context.fs.preload?.(entries.map((entry) => entry.absolutePath));
  const files: ProjectFiles = new Set(entries.map((entry) => toForwardSlashes(entry.relativePath)));
  const parsed: ParsedFiles = new Map();
  for (const entry of entries) {
    try {
      const path = toForwardSlashes(entry.relativePath);
      const source = parseSourceCached(await context.fs.readFile(entry.absolutePath), path);
      if (source) parsed.set(path, source);
    } catch {
      // An unreadable file is left out of the scan.
    }
  }
  const endpoints: ScannedEndpoint[] = [];
  for (const entry of entries) {
    const source = parsed.get(toForwardSlashes(entry.relativePath));
    if (!source) continue;
    let text: string;
    try {
      text = await context.fs.readFile(entry.absolutePath);
    } catch {
      continue;
    }
    if (!text.includes("@Controller") && !text.includes("@Get")) continue;
    walkSource(source, {
      ClassDeclaration(node) {
        if (node.type === "ClassDeclaration") endpoints.push(...controllerEndpoints(node, source, parsed, files));
      },
    });
  }
  return endpoints;
}
