import type { EndpointAuth, RawRoute, ScanFs } from "../core";
import { ProjectClasses } from "./classes";
import type { ClassRef } from "./classes";
import { extractPythonPathParameters, inferPythonAuthentication } from "./infer";
import { ConstantResolver } from "./constants";
import { collectGuardObjects, decoratorGuard, handlerAuthentication } from "./guards";
import { PrefixResolver } from "./modules";
import { readRouteArguments } from "./placeholders";
import { pythonFrameworkScanner, pythonRoute, readPythonProject } from "./project";
import { callName, callReceiver, dedupeRoutes, definitionText, dottedName, flaskPathToTemplate, joinPythonRoutePath, keywordArgument, literalValue, nodeLine, stringLiteral, walkPythonAst } from "./pyast";
import type { PyNode } from "./pyast";

export const REGEX_FALLBACK_WARNING = "Extracted via regex fallback";

/** The methods a `methods` argument names: a list or tuple of texts, or one text; anything else is GET. */
function methodsOf(call: PyNode): string[] {
  const value = literalValue(keywordArgument(call, "methods"));
  const names = typeof value === "string" ? [value] : Array.isArray(value) ? value.filter((item): item is string => typeof item === "string") : [];
  return names.length > 0 ? names.map((name) => name.toUpperCase()) : ["GET"];
}

export function flaskRegexRoutes(source: string, filePath: string): RawRoute[] {
  const routes: RawRoute[] = [];
  // A file the parser could not read: its text is all there is to guess from.
  const authentication = inferPythonAuthentication(source);
  for (const decorator of source.matchAll(/@\w+\.route/g)) {
    const match = readRouteArguments(source, decorator.index + decorator[0].length);
    if (!match) continue;
    const rule = flaskPathToTemplate(match.rule);
    const listed = match.methods === undefined ? [] : [...match.methods.matchAll(/["'](\w+)["']/g)].map((method) => method[1]);
    const methods = listed.length > 0 ? listed : ["GET"];
    const handler = /def\s+(\w+)\s*\(/.exec(source.slice(decorator.index))?.[1];
    const path = rule.startsWith("/") ? rule : `/${rule}`;
    for (const method of methods) {
      routes.push(pythonRoute({ method: method.toUpperCase(), path, handler, sourceFile: filePath, authentication, warnings: [REGEX_FALLBACK_WARNING] }));
    }
  }
  return routes;
}

const SHORTCUTS = new Set(["get", "post", "put", "patch", "delete"]);
const VIEW_METHODS = ["get", "post", "put", "patch", "delete"];

interface FoundRoute {
  method: string;
  path: string;
  handler?: string;
  lineNumber?: number;
  /** The receiver the route is declared on, for the guards of its blueprint. */
  receiver?: string;
  authentication?: EndpointAuth;
}

/**
 * The methods a class-based view serves: its `methods` list when it writes
 * one, else the handler methods it or a project base class defines; GET for
 * a view that shows neither.
 */
function viewClassMethods(classes: ProjectClasses, view: ClassRef): string[] {
  const written = classes.attribute(view, "methods");
  const listed = written ? literalValue(written.node) : undefined;
  if (Array.isArray(listed)) {
    const names = listed.filter((item): item is string => typeof item === "string").map((name) => name.toUpperCase());
    if (names.length > 0) return names;
  }
  const defined = VIEW_METHODS.filter((method) => classes.method(view, method) !== undefined);
  return defined.length > 0 ? defined.map((method) => method.toUpperCase()) : ["GET"];
}

export async function scanFlaskProject(fs: ScanFs, projectPath: string, onNotice?: (message: string) => void): Promise<RawRoute[]> {
  const scope = await readPythonProject(fs, projectPath, { unreadable: "skip", onNotice });
  const constants = new ConstantResolver(scope);
  // A prefix given at register_blueprint replaces the blueprint's own, as Flask applies it.
  const prefixes = new PrefixResolver(scope, { mountPrefixReplacesOwn: true }, (file, node) => constants.text(file, node));
  const classes = new ProjectClasses(scope, constants);
  const guards = collectGuardObjects(scope);
  const textOf = (file: number, node: PyNode | undefined) => (node === undefined ? undefined : (stringLiteral(node) ?? constants.text(file, node)));
  // Guards a blueprint or app applies before every request it serves (@bp.before_request under a guard decorator).
  const beforeRequest = new Map<string, EndpointAuth>();
  scope.files.forEach((file, fileIndex) => {
    walkPythonAst(file.parsed.ast, (node) => {
      if (node._type !== "FunctionDef" && node._type !== "AsyncFunctionDef") return;
      const decorators = node.decorator_list as PyNode[];
      const hook = decorators.map((decorator) => dottedName(decorator)).find((name) => name?.endsWith(".before_request"));
      if (hook === undefined) return;
      const guard = decorators.map((decorator) => decoratorGuard(decorator, guards)).find((found) => found !== undefined);
      const symbol = prefixes.symbolOf(fileIndex, hook.slice(0, -".before_request".length));
      if (guard && symbol) beforeRequest.set(symbol, guard);
    });
  });
  const routes: RawRoute[] = [];
  scope.files.forEach((file, fileIndex) => {
    const source = file.parsed.source;
    const importsFlask = /^[ \t]*(?:from[ \t]+flask\b|import[ \t]+flask\b)/m.test(source);
    const found: FoundRoute[] = [];
    walkPythonAst(file.parsed.ast, (node) => {
      if (node._type !== "FunctionDef" && node._type !== "AsyncFunctionDef") return;
      const decorators = node.decorator_list as PyNode[];
      for (const decorator of decorators) {
        if (decorator._type !== "Call") continue;
        const callee = dottedName(decorator.func as PyNode);
        if (callee === undefined) continue;
        const dot = callee.lastIndexOf(".");
        const verb = callee.slice(dot + 1);
        const receiver = dot === -1 ? verb : callee.slice(0, dot);
        let methods: string[];
        if (verb === "route") methods = methodsOf(decorator);
        // Flask 2's shortcuts, on an app or blueprint the project makes (or in a module that uses Flask).
        else if (SHORTCUTS.has(verb) && dot !== -1 && (prefixes.declares(fileIndex, receiver) || importsFlask)) methods = [verb.toUpperCase()];
        else continue;
        const rule = textOf(fileIndex, (decorator.args as PyNode[])[0]) ?? "/";
        const path = joinPythonRoutePath(prefixes.prefixOf(fileIndex, receiver), rule);
        const authentication = handlerAuthentication(decorators, definitionText(source, node), guards);
        for (const method of methods) found.push({ method, path, handler: node.name as string, lineNumber: nodeLine(node), receiver, authentication });
      }
    });
    walkPythonAst(file.parsed.ast, (node) => {
      const name = callName(node);
      if (name === undefined || !name.endsWith("add_url_rule")) return;
      const args = node.args as PyNode[];
      const rule = textOf(fileIndex, args[0]);
      if (rule === undefined || rule === "") return;
      // Flask serves a blueprint's rule under the blueprint's prefix.
      const receiver = callReceiver(node);
      const prefix = receiver === undefined ? "" : prefixes.prefixOf(fileIndex, receiver);
      const path = prefix === "" ? rule : joinPythonRoutePath(prefix, rule);
      const viewFunc = keywordArgument(node, "view_func") ?? args[2];
      const endpoint = stringLiteral(keywordArgument(node, "endpoint") ?? args[1]);
      // A class-based view (MethodView.as_view('name')) serves the methods its class defines.
      const asView = viewFunc?._type === "Call" && (callName(viewFunc) ?? "").endsWith(".as_view") ? (viewFunc.func as PyNode).value as PyNode : undefined;
      const view = asView ? classes.resolve(fileIndex, asView) : undefined;
      if (view) {
        const written = keywordArgument(node, "methods") ? methodsOf(node) : undefined;
        const classText = definitionText(classes.file(view).parsed.source, view.node);
        const classGuard = handlerAuthentication(classDecorators(classes, view), classText, guards);
        for (const method of written ?? viewClassMethods(classes, view)) {
          const handlerNode = classes.method(view, method.toLowerCase());
          const authentication = handlerNode ? (handlerAuthentication(handlerNode.node.decorator_list as PyNode[], "", guards) ?? classGuard) : classGuard;
          found.push({ method, path, handler: `${view.node.name as string}.${method.toLowerCase()}`, lineNumber: nodeLine(handlerNode?.node ?? view.node), receiver, authentication });
        }
        return;
      }
      const handler = dottedName(viewFunc) ?? endpoint;
      for (const method of methodsOf(node)) found.push({ method, path, handler, receiver });
    });
    if (found.length === 0) {
      routes.push(...flaskRegexRoutes(source, file.entry.relativePath));
      return;
    }
    for (const route of found) {
      const path = flaskPathToTemplate(route.path);
      const symbol = route.receiver === undefined ? undefined : prefixes.symbolOf(fileIndex, route.receiver);
      const authentication = route.authentication ?? (symbol === undefined ? undefined : beforeRequest.get(symbol));
      routes.push(
        pythonRoute({ method: route.method, path, handler: route.handler, lineNumber: route.lineNumber, sourceFile: file.entry.relativePath, pathParameters: extractPythonPathParameters(path), authentication }),
      );
    }
  });
  return dedupeRoutes(routes);
}

/** A view class's `decorators` list, which Flask applies to every method of it. */
function classDecorators(classes: ProjectClasses, view: ClassRef): PyNode[] {
  const written = classes.attribute(view, "decorators");
  return written && (written.node._type === "List" || written.node._type === "Tuple") ? (written.node.elts as PyNode[]) : [];
}

export const flaskScanner = pythonFrameworkScanner("flask", "Flask", ["flask"], scanFlaskProject);
