// Spring's mapping rules: the routes of a controller class's handler methods,
// their paths, parameters, bodies, security and expected statuses.
import { trimSlashes } from "../core";
import type { EndpointAuth, EndpointMiddleware, EndpointParameter, EndpointRequestBody, RawRoute } from "../core";
import type { JavaModelIndex } from "./models";
import { PAGING_QUERY_PARAMETERS, bodyFromType, findJavaModel, modelQueryParameters, withoutTypeArguments } from "./models";
import type { JavaAnnotation, JavaHandlerMethod, JavaParameter } from "./reader";
import { MAPPING_ANNOTATIONS, blankJavaComments, readJavaTypes } from "./reader";
import type { JavaControllerClass, JavaTypeDeclaration } from "./reader";

export const INJECTED_PARAMETER_TYPES: ReadonlySet<string> = new Set([
  "HttpServletRequest", "HttpServletResponse", "ServletRequest", "ServletResponse", "Principal", "Authentication", "BindingResult", "Errors",
  "Locale", "UriComponentsBuilder", "Model", "ModelMap", "RedirectAttributes", "HttpSession", "WebRequest", "NativeWebRequest",
]);

export const SIMPLE_PARAMETER_TYPES: ReadonlySet<string> = new Set([
  "String", "string", "int", "Integer", "long", "Long", "short", "Short", "byte", "Byte", "char", "Character", "boolean", "Boolean",
  "float", "Float", "double", "Double", "BigDecimal", "BigInteger", "UUID", "LocalDate", "LocalDateTime", "Instant", "Date", "Object",
]);

export const SECURITY_ANNOTATIONS: ReadonlySet<string> = new Set(["PreAuthorize", "Secured", "RolesAllowed", "AuthenticationPrincipal", "WithMockUser"]);

export const MAPPING_METHODS: ReadonlyMap<string, string> = new Map([
  ["GetMapping", "GET"], ["PostMapping", "POST"], ["PutMapping", "PUT"], ["PatchMapping", "PATCH"], ["DeleteMapping", "DELETE"],
]);

export const STATUS_CODES: ReadonlyMap<string, number> = new Map([
  ["OK", 200], ["CREATED", 201], ["ACCEPTED", 202], ["NO_CONTENT", 204], ["BAD_REQUEST", 400], ["UNAUTHORIZED", 401], ["FORBIDDEN", 403], ["NOT_FOUND", 404],
]);

// ---- paths

export function normalizeSpringPath(path: string): string {
  const trimmed = path.trim();
  if (trimmed === "") return "/";
  const collapsed = (trimmed.startsWith("/") ? trimmed : `/${trimmed}`).replace(/\/{2,}/g, "/");
  return collapsed.length > 1 && collapsed.endsWith("/") ? collapsed.slice(0, -1) : collapsed;
}

export function joinSpringPath(parts: readonly unknown[]): string {
  const kept = parts.filter((part): part is string => typeof part === "string" && part.trim() !== "").map((part) => part.trim());
  if (kept.length === 0) return "/";
  let path = "";
  for (const part of kept) {
    const bare = trimSlashes(part);
    if (bare === "") {
      if (path === "") path = "/";
    } else {
      path = path === "" || path === "/" ? `/${bare}` : `${path}/${bare}`;
    }
  }
  return normalizeSpringPath(path);
}

export function applyServletPaths(path: string, contextPath?: string, servletPath?: string): string {
  return joinSpringPath([contextPath, servletPath, path]);
}

interface Placeholder {
  start: number;
  end: number;
  name: string;
  hasPattern: boolean;
}

/**
 * The placeholders `\{([^}:]+)(?::[^}]+)?\}` matches: a "{", a name up to the
 * first "}" or ":", and an optional ":" with a pattern cut at the first "}".
 * Read by hand, so a path with many "{" and no "}" is not searched again from each.
 */
function placeholders(path: string): Placeholder[] {
  const found: Placeholder[] = [];
  let nextClose = -2;
  for (let start = path.indexOf("{"); start !== -1; start = path.indexOf("{", start + 1)) {
    if (nextClose < start) nextClose = path.indexOf("}", start + 1);
    if (nextClose === -1) break;
    const inner = path.slice(start + 1, nextClose);
    const colon = inner.indexOf(":");
    const name = colon === -1 ? inner : inner.slice(0, colon);
    if (name === "" || colon === inner.length - 1) continue;
    found.push({ start, end: nextClose + 1, name, hasPattern: colon !== -1 });
    start = nextClose;
  }
  return found;
}

export function stripPathVariableRegex(path: string): { path: string; warnings: string[] } {
  const warnings: string[] = [];
  let stripped = "";
  let last = 0;
  for (const placeholder of placeholders(path)) {
    stripped += `${path.slice(last, placeholder.start)}{${placeholder.name}}`;
    last = placeholder.end;
    if (placeholder.hasPattern) warnings.push(`Stripped path variable regex for '{${placeholder.name}}'`);
  }
  return { path: normalizeSpringPath(stripped + path.slice(last)), warnings };
}

const idExample = (name: string) => (name === "id" || name.endsWith("Id") ? "1" : name);

export function pathParametersFromPath(path: string): EndpointParameter[] {
  const names = [...new Set(placeholders(path).map((placeholder) => placeholder.name))];
  return names.map((name) => ({ name, type: "string", required: true, in: "path", example: idExample(name) }));
}

export function mergePathParameters(fromPath: EndpointParameter[], annotated: EndpointParameter[]): EndpointParameter[] {
  const merged = [...fromPath];
  for (const parameter of annotated) {
    const at = merged.findIndex((entry) => entry.name === parameter.name);
    if (at === -1) merged.push(parameter);
    else merged[at] = parameter;
  }
  return merged;
}

// ---- mapping annotations

export function mappingPaths(annotation: JavaAnnotation): string[] {
  for (const key of ["path", "value", "name"]) {
    const value = annotation.args[key];
    if (typeof value === "string" && value !== "") return [value];
    if (Array.isArray(value) && value.length > 0) return value;
  }
  return [""];
}

const methodNames = (parts: readonly string[]) =>
  parts.map((part) => part.replaceAll("RequestMethod.", "").trim().toUpperCase()).filter((part) => part !== "");

export function mappingMethods(annotation: JavaAnnotation): string[] {
  const fixed = MAPPING_METHODS.get(annotation.name);
  if (fixed) return [fixed];
  const method = annotation.args.method;
  if (typeof method === "string" && method !== "") return methodNames(method.split(/[,|]/));
  if (Array.isArray(method) && method.length > 0) return methodNames(method);
  return ["GET"];
}

// ---- parameters

export interface HandlerInputs {
  pathParameters: EndpointParameter[];
  queryParameters: EndpointParameter[];
  headers: EndpointParameter[];
  requestBody?: EndpointRequestBody;
  warnings: string[];
}

const WRITING_METHODS = new Set(["POST", "PUT", "PATCH", "DELETE"]);

export const isWritingHandler = (methods: readonly string[]) => methods.some((method) => WRITING_METHODS.has(method.toUpperCase()));

function parameterSimpleType(type: string): string {
  const bare = withoutTypeArguments(type);
  return bare.slice(bare.lastIndexOf(".") + 1);
}

const nonEmptyText = (value: unknown): value is string => typeof value === "string" && value !== "";

function annotatedName(annotation: JavaAnnotation, parameter: JavaParameter): string {
  const { value, name } = annotation.args;
  return nonEmptyText(value) ? value : nonEmptyText(name) ? name : parameter.name;
}

const multipartBody = (name: string): EndpointRequestBody => ({ contentType: "multipart/form-data", schema: { [name]: "" } });

/** Annotations that only ask for a parameter to be validated: such a model parameter is the form the handler takes. */
const VALIDATION_ANNOTATIONS: ReadonlySet<string> = new Set(["Valid", "Validated"]);

export function classifyHandlerParameters(params: readonly JavaParameter[], index: JavaModelIndex, methods: readonly string[]): HandlerInputs {
  const inputs: HandlerInputs = { pathParameters: [], queryParameters: [], headers: [], warnings: [] };
  const writing = isWritingHandler(methods);
  // How the body was chosen: a validated model outranks a bare one, and an annotated body both.
  let bodyFrom: "bare" | "validated" | "annotated" | undefined;
  for (const parameter of params) {
    const simple = parameterSimpleType(parameter.type);
    if (INJECTED_PARAMETER_TYPES.has(simple)) continue;
    const annotation = (name: string) => parameter.annotations.find((entry) => entry.name === name);
    const required = (found: JavaAnnotation) => found.args.required !== false;
    const pathVariable = annotation("PathVariable");
    const requestParam = annotation("RequestParam");
    const requestHeader = annotation("RequestHeader");
    const isUpload = simple === "MultipartFile" || simple === "Part";
    if (simple === "Pageable" || simple === "PageRequest") {
      inputs.queryParameters.push(...PAGING_QUERY_PARAMETERS.map((entry) => ({ ...entry })));
    } else if (pathVariable) {
      const name = annotatedName(pathVariable, parameter);
      inputs.pathParameters.push({ name, type: simple, required: required(pathVariable), in: "path", example: idExample(name) });
    } else if (requestParam && isUpload) {
      inputs.requestBody = multipartBody(parameter.name);
    } else if (requestParam) {
      const defaultValue = requestParam.args.defaultValue;
      const example = typeof defaultValue === "string" ? defaultValue : simple === "boolean" || simple === "Boolean" ? false : "";
      inputs.queryParameters.push({ name: annotatedName(requestParam, parameter), type: simple, required: required(requestParam), in: "query", example });
    } else if (requestHeader) {
      inputs.headers.push({ name: annotatedName(requestHeader, parameter), type: simple, required: required(requestHeader), in: "header", example: "" });
    } else if (annotation("RequestBody")) {
      inputs.requestBody = bodyFromType(parameter.type, index, "json", inputs.warnings);
      bodyFrom = "annotated";
    } else if (annotation("ModelAttribute")) {
      if (writing) {
        inputs.requestBody = bodyFromType(parameter.type, index, "form", inputs.warnings);
        bodyFrom = "annotated";
      } else {
        const model = findJavaModel(index, parameter.type);
        if (model) inputs.queryParameters.push(...modelQueryParameters(model));
        else inputs.warnings.push(`ModelAttribute type '${parameter.type}' not found for query field expansion`);
      }
    } else if (annotation("RequestPart") || isUpload) {
      inputs.requestBody = multipartBody(parameter.name);
      bodyFrom = "annotated";
    } else if (writing && !SIMPLE_PARAMETER_TYPES.has(simple) && parameter.annotations.length > 0 && parameter.annotations.every((entry) => VALIDATION_ANNOTATIONS.has(entry.name))) {
      if (bodyFrom !== "annotated" && bodyFrom !== "validated") {
        inputs.requestBody = bodyFromType(parameter.type, index, "form", inputs.warnings);
        bodyFrom = "validated";
      }
    } else if (parameter.annotations.length === 0 && !inputs.requestBody && writing && !SIMPLE_PARAMETER_TYPES.has(simple)) {
      inputs.requestBody = bodyFromType(parameter.type, index, "form", inputs.warnings);
      bodyFrom = "bare";
    }
  }
  return inputs;
}

// ---- security, names, statuses

export function securityFromAnnotations(classAnnotations: readonly JavaAnnotation[], methodAnnotations: readonly JavaAnnotation[]): {
  authentication?: EndpointAuth;
  middleware: EndpointMiddleware[];
} {
  const found = [...classAnnotations, ...methodAnnotations].filter((annotation) => SECURITY_ANNOTATIONS.has(annotation.name));
  if (found.length === 0) return { middleware: [] };
  return {
    authentication: { type: "bearer", scheme: "Bearer", middleware: found.map((annotation) => annotation.name), required: true },
    middleware: found.map((annotation) => ({ name: annotation.name, type: "auth", source: annotation.raw })),
  };
}

export function humanizeHandlerName(name: string): string {
  const spaced = name.replace(/[A-Z]/g, (capital) => ` ${capital}`);
  return (spaced.charAt(0).toUpperCase() + spaced.slice(1)).trim();
}

function withoutSuffix(text: string, suffix: string): string {
  return text.toLowerCase().endsWith(suffix.toLowerCase()) ? text.slice(0, text.length - suffix.length) : text;
}

export function controllerFolder(className: string): string[] {
  let base = withoutSuffix(className, "RestController");
  if (base === className) base = withoutSuffix(className, "Controller");
  base = withoutSuffix(base, "Resource");
  if (base === "" || base === className) return [className === "" ? "General" : className];
  return [base];
}

export function responseStatusOf(method: JavaHandlerMethod): number | undefined {
  const annotation = method.annotations.find((entry) => entry.name === "ResponseStatus");
  if (!annotation) return undefined;
  const written = annotation.args.value ?? annotation.args.code;
  if (typeof written !== "string") return undefined;
  const name = written.replaceAll("HttpStatus.", "").toUpperCase();
  const known = STATUS_CODES.get(name);
  if (known !== undefined) return known;
  const number = Number(name);
  return name.trim() !== "" && Number.isFinite(number) ? number : undefined;
}

export function defaultStatusCode(method: string, handler: string): number {
  if (method === "POST" || handler.toLowerCase().startsWith("create")) return 201;
  return method === "DELETE" ? 204 : 200;
}

// ---- routes of a file

export interface ServletPaths {
  contextPath?: string;
  servletPath?: string;
}

/** What the routes of one file may draw on from the rest of the project. */
export interface JavaProjectTypes {
  /** Classes and interfaces with mapped methods or mappings of their own, by simple name. */
  types?: ReadonlyMap<string, JavaTypeDeclaration>;
  /** String constants by simple name and by Class.NAME. */
  constants?: ReadonlyMap<string, string>;
}

const FIELD_MODIFIERS = new Set(["public", "protected", "private", "static", "final"]);
const isBlank = (char: string | undefined) => char !== undefined && /\s/.test(char);
const isWord = (char: string | undefined) => char !== undefined && /\w/.test(char);

/** The `String name = value;` declarations of a text, with whether "final" stands among the modifiers before them. */
function findStringConstants(text: string): { name: string; value: string; final: boolean; at: number }[] {
  const found: { name: string; value: string; final: boolean; at: number }[] = [];
  for (const match of text.matchAll(/\bString\b/g)) {
    let index = match.index + "String".length;
    const nameStart = (() => {
      let at = index;
      while (isBlank(text[at])) at++;
      return at > index ? at : -1;
    })();
    if (nameStart === -1 || !/[A-Za-z_]/.test(text[nameStart] ?? "")) continue;
    index = nameStart;
    while (isWord(text[index])) index++;
    const name = text.slice(nameStart, index);
    while (isBlank(text[index])) index++;
    if (text[index] !== "=" || text[index + 1] === "=") continue;
    index++;
    while (isBlank(text[index])) index++;
    const end = text.indexOf(";", index);
    // No later declaration can end either.
    if (end === -1) break;
    if (end === index) continue;
    let final = false;
    for (let before = match.index; ; ) {
      let wordEnd = before;
      while (isBlank(text[wordEnd - 1])) wordEnd--;
      if (wordEnd === before) break;
      let wordStart = wordEnd;
      while (isWord(text[wordStart - 1])) wordStart--;
      const word = text.slice(wordStart, wordEnd);
      if (!FIELD_MODIFIERS.has(word)) break;
      final ||= word === "final";
      before = wordStart;
    }
    found.push({ name, value: text.slice(index, end), final, at: match.index });
  }
  return found;
}

/** The types of all sources, by simple name (the first of a name kept), and their string constants. */
export function buildProjectTypes(sources: readonly { text: string }[]): Required<JavaProjectTypes> {
  const types = new Map<string, JavaTypeDeclaration>();
  const written = new Map<string, string>();
  for (const source of sources) {
    for (const type of readJavaTypes(source.text)) if (!types.has(type.name)) types.set(type.name, type);
    if (!source.text.includes("String")) continue;
    const text = blankJavaComments(source.text);
    const className = /\b(?:class|interface)\s+(\w+)/.exec(text)?.[1];
    const interfaceAt = /\binterface\b/.exec(text)?.index ?? Number.POSITIVE_INFINITY;
    for (const constant of findStringConstants(text)) {
      if (!constant.final && constant.at < interfaceAt) continue;
      if (!written.has(constant.name)) written.set(constant.name, constant.value);
      if (className) written.set(`${className}.${constant.name}`, constant.value);
    }
  }
  const constants = new Map<string, string>();
  const evaluate = (name: string, depth: number): string | undefined => {
    const known = constants.get(name);
    if (known !== undefined) return known;
    const expression = written.get(name) ?? written.get(name.slice(name.lastIndexOf(".") + 1));
    if (expression === undefined || depth > 8) return undefined;
    let text = "";
    for (const part of expression.split("+").map((piece) => piece.trim())) {
      const quoted = /^"([^"]*)"$/.exec(part);
      const value = quoted ? quoted[1] : /^[\w.]+$/.test(part) ? evaluate(part, depth + 1) : undefined;
      if (value === undefined) return undefined;
      text += value;
    }
    constants.set(name, text);
    return text;
  };
  for (const name of written.keys()) evaluate(name, 0);
  return { types, constants };
}

/** The paths of a mapping with constants put in for the names it is written with. */
function resolvedPaths(annotation: JavaAnnotation, constants: ReadonlyMap<string, string> | undefined): string[] {
  return mappingPaths(annotation).map((path) => {
    if (!constants || path === "" || annotation.raw.includes(`"${path}"`)) return path;
    let text = "";
    for (const part of path.split("+").map((piece) => piece.trim())) {
      const quoted = /^"([^"]*)"$/.exec(part);
      const value = quoted ? quoted[1] : constants.get(part);
      if (value === undefined) return path;
      text += value;
    }
    return text;
  });
}

/**
 * A controller's handler methods with those it inherits: a method of a
 * supertype the project declares (an interface it implements, a class it
 * extends) keeps its mappings unless the controller maps it again itself.
 */
function handlerMethods(controller: JavaTypeDeclaration | JavaControllerClass, types: ReadonlyMap<string, JavaTypeDeclaration> | undefined): { methods: JavaHandlerMethod[]; inheritedMapping?: JavaAnnotation } {
  const methods = [...controller.methods];
  let inheritedMapping: JavaAnnotation | undefined;
  const seen = new Set<string>([controller.name]);
  const queue = "supertypes" in controller ? [...controller.supertypes] : [];
  while (queue.length > 0 && types) {
    const name = queue.shift()!;
    if (seen.has(name)) continue;
    seen.add(name);
    const type = types.get(name);
    if (!type) continue;
    inheritedMapping ??= type.annotations.find((annotation) => annotation.name === "RequestMapping");
    for (const method of type.methods) if (!methods.some((own) => own.name === method.name)) methods.push(method);
    queue.push(...type.supertypes);
  }
  return { methods, inheritedMapping };
}

export function routesFromControllerFile(source: string, sourceFile: string, index: JavaModelIndex, paths: ServletPaths = {}, project: JavaProjectTypes = {}): RawRoute[] {
  const routes: RawRoute[] = [];
  for (const controller of readJavaTypes(source).filter((type) => type.kind === "class" && type.isController)) {
    const { methods, inheritedMapping } = handlerMethods(controller, project.types);
    const classMapping = controller.annotations.find((annotation) => annotation.name === "RequestMapping") ?? inheritedMapping;
    // Every path the class maps, each a base for every handler.
    const classPaths = classMapping ? resolvedPaths(classMapping, project.constants) : [""];
    const folder = controllerFolder(controller.name);
    for (const method of methods) {
      const mappings = method.annotations.filter((annotation) => MAPPING_ANNOTATIONS.has(annotation.name));
      const security = securityFromAnnotations(controller.annotations, method.annotations);
      const inputs = classifyHandlerParameters(method.params, index, mappings.flatMap(mappingMethods));
      const status = responseStatusOf(method);
      for (const classPath of classPaths) {
        for (const mapping of mappings) {
          for (const mappingPath of resolvedPaths(mapping, project.constants)) {
            const stripped = stripPathVariableRegex(joinSpringPath([classPath, mappingPath]));
            const path = applyServletPaths(stripped.path, paths.contextPath, paths.servletPath);
            const pathParameters = mergePathParameters(pathParametersFromPath(path), inputs.pathParameters);
            for (const httpMethod of mappingMethods(mapping)) {
              routes.push({
                method: httpMethod,
                path,
                handler: method.name,
                summary: humanizeHandlerName(method.name),
                description: `Spring Boot ${controller.name}.${method.name}`,
                tags: [],
                folder,
                sourceFile,
                controller: controller.name,
                lineNumber: method.lineNumber,
                pathParameters,
                queryParameters: inputs.queryParameters,
                headers: inputs.headers,
                requestBody: inputs.requestBody,
                authentication: security.authentication,
                middleware: security.middleware,
                responses: [{ statusCode: status ?? defaultStatusCode(httpMethod, method.name) }],
                warnings: [...stripped.warnings, ...inputs.warnings],
              });
            }
          }
        }
      }
    }
  }
  return routes;
}
