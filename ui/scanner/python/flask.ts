import type { RawRoute, ScanFs } from "../core";
import { extractPythonPathParameters, inferPythonAuthentication } from "./infer";
import { PrefixResolver } from "./modules";
import { readRouteArguments } from "./placeholders";
import { pythonFrameworkScanner, pythonRoute, readPythonProject } from "./project";
import { callName, callReceiver, dedupeRoutes, dottedName, flaskPathToTemplate, joinPythonRoutePath, keywordArgument, literalValue, nodeLine, stringLiteral, walkPythonAst } from "./pyast";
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

export async function scanFlaskProject(fs: ScanFs, projectPath: string): Promise<RawRoute[]> {
  const scope = await readPythonProject(fs, projectPath, { unreadable: "skip" });
  // A prefix given at register_blueprint replaces the blueprint's own, as Flask applies it.
  const prefixes = new PrefixResolver(scope, { mountPrefixReplacesOwn: true });
  const routes: RawRoute[] = [];
  scope.files.forEach((file, fileIndex) => {
    const found: Array<{ method: string; path: string; handler?: string; lineNumber?: number }> = [];
    walkPythonAst(file.parsed.ast, (node) => {
      if (node._type !== "FunctionDef" && node._type !== "AsyncFunctionDef") return;
      for (const decorator of node.decorator_list as PyNode[]) {
        if (decorator._type !== "Call") continue;
        const callee = dottedName(decorator.func as PyNode);
        if (callee === undefined || !(callee.endsWith(".route") || callee === "route")) continue;
        const receiver = callee === "route" ? "route" : callee.slice(0, -".route".length);
        const rule = stringLiteral((decorator.args as PyNode[])[0]) ?? "/";
        const path = joinPythonRoutePath(prefixes.prefixOf(fileIndex, receiver), rule);
        for (const method of methodsOf(decorator)) found.push({ method, path, handler: node.name as string, lineNumber: nodeLine(node) });
      }
    });
    walkPythonAst(file.parsed.ast, (node) => {
      const name = callName(node);
      if (name === undefined || !name.endsWith("add_url_rule")) return;
      const rule = stringLiteral((node.args as PyNode[])[0]);
      if (rule === undefined || rule === "") return;
      // Flask serves a blueprint's rule under the blueprint's prefix.
      const receiver = callReceiver(node);
      const prefix = receiver === undefined ? "" : prefixes.prefixOf(fileIndex, receiver);
      const path = prefix === "" ? rule : joinPythonRoutePath(prefix, rule);
      const handler = stringLiteral((node.args as PyNode[])[1]);
      for (const method of methodsOf(node)) found.push({ method, path, handler });
    });
    const source = file.parsed.source;
    if (found.length === 0) {
      routes.push(...flaskRegexRoutes(source, file.entry.absolutePath));
      return;
    }
    const authentication = inferPythonAuthentication(source);
    for (const route of found) {
      const path = flaskPathToTemplate(route.path);
      routes.push(pythonRoute({ ...route, path, sourceFile: file.entry.absolutePath, pathParameters: extractPythonPathParameters(path), authentication }));
    }
  });
  return dedupeRoutes(routes);
}

export const flaskScanner = pythonFrameworkScanner("flask", "Flask", ["flask"], scanFlaskProject);
