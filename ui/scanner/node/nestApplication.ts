import type { CallExpression } from "@babel/types";
import type { Program } from "./program/interpreter";
import type { ProjectSources } from "./program/projectProgram";
import { isTestFile } from "./program/testFiles";
import type { ClassValue, Scope, Value } from "./program/values";
import { UNKNOWN, textOf } from "./program/values";

/** What a NestJS application's start-up and modules say about its routes' paths. */
export interface NestApplication {
  globalPrefix: string;
  /** Routes the global prefix leaves out: a path, and a method unless it holds for every method. */
  prefixExcludes: Array<{ path: string; method?: string }>;
  /** URI versioning as enabled at start-up, with its segment prefix ("v") and default version. */
  versioning?: { prefix: string; defaultVersion: Version };
  /** Path of each module registered with RouterModule, its parents' paths before it, by module class name. */
  modulePaths: Map<string, string>;
  /** The module class names that declare a controller, by controller class name. */
  controllerModules: Map<string, string>;
  warnings: string[];
}

/** A controller's or method's version: none, one or several texts, or neutral (no segment). */
export type Version = string[] | "neutral" | undefined;

const packageMember = (value: Value) => (value.kind === "package" ? value.member.join(".") : "");

export function readVersion(value: Value | undefined): Version {
  if (!value || value.kind === "undefined" || value.kind === "unknown") return undefined;
  if (packageMember(value).endsWith("VERSION_NEUTRAL")) return "neutral";
  const single = textOf(value);
  if (single !== undefined) return [single];
  if (value.kind === "array") {
    const texts = value.items.map(textOf).filter((text): text is string => text !== undefined);
    return texts.length > 0 ? texts : undefined;
  }
  return undefined;
}

const className = (value: Value | undefined) => (value?.kind === "class" ? (value as ClassValue).node.id?.name : undefined);

/** A `registerAs(namespace, factory)` value read from a dotted key ("app.apiPrefix"). */
function configValue(program: Program, key: string): Value | undefined {
  const dot = key.indexOf(".");
  if (dot === -1) return undefined;
  const factory = program.configNamespaces.get(key.slice(0, dot));
  if (factory?.kind !== "function") return undefined;
  let value = program.callFunction(factory, [], undefined);
  for (const part of key.slice(dot + 1).split(".")) value = program.property(value, part);
  return value.kind === "unknown" ? undefined : value;
}

/**
 * Reads the application's start-up (global prefix and its exclusions, URI
 * versioning), its modules' controllers and RouterModule paths, by reading
 * the files that mention them as a program: a prefix read from @nestjs/config
 * is followed to the value its `registerAs` factory gives.
 */
export function readNestApplication(sources: ProjectSources): NestApplication {
  const { program, texts } = sources;
  const application: NestApplication = { globalPrefix: "", prefixExcludes: [], modulePaths: new Map(), controllerModules: new Map(), warnings: [] };
  const evaluate = (node: CallExpression, scope: Scope, index: number) => program.evaluate(node.arguments[index], scope);
  program.onUnknownMethod = (name, node, scope) => {
    if (name === "get" || name === "getOrThrow") {
      const key = textOf(evaluate(node, scope, 0));
      return key === undefined ? undefined : configValue(program, key);
    }
    if (name === "setGlobalPrefix") {
      const prefix = textOf(evaluate(node, scope, 0));
      if (prefix === undefined) application.warnings.push("The global prefix is computed at run time; the paths shown lack it.");
      else application.globalPrefix = prefix;
      const options = evaluate(node, scope, 1);
      const exclude = options.kind === "object" ? options.props.get("exclude") : undefined;
      for (const item of exclude?.kind === "array" ? exclude.items : []) {
        const path = textOf(item);
        if (path !== undefined) application.prefixExcludes.push({ path });
        else if (item.kind === "object") {
          const route = textOf(item.props.get("path") ?? UNKNOWN);
          const method = packageMember(item.props.get("method") ?? UNKNOWN).split(".").pop();
          if (route !== undefined) application.prefixExcludes.push({ path: route, method: method === "ALL" || method === "" ? undefined : method });
        }
      }
      return UNKNOWN;
    }
    if (name === "enableVersioning") {
      const options = evaluate(node, scope, 0);
      const typeValue = options.kind === "object" ? options.props.get("type") : undefined;
      // Only URI versioning shows in the path; URI is the type when none is named.
      if (typeValue === undefined || packageMember(typeValue).endsWith("URI")) {
        const prefix = options.kind === "object" ? options.props.get("prefix") : undefined;
        application.versioning = {
          prefix: prefix?.kind === "boolean" && !prefix.value ? "" : (textOf(prefix ?? UNKNOWN) ?? "v"),
          defaultVersion: readVersion(options.kind === "object" ? options.props.get("defaultVersion") : undefined),
        };
      }
      return UNKNOWN;
    }
    return undefined;
  };
  const mentioning = (...words: string[]) => [...texts].filter(([path, text]) => !isTestFile(path) && words.some((word) => text.includes(word))).map(([path]) => path);
  // Config namespaces first, so start-up code that reads them finds them.
  for (const path of mentioning("registerAs")) program.load(path);
  for (const path of mentioning("setGlobalPrefix", "enableVersioning", "RouterModule")) program.load(path);
  for (const path of mentioning("@Module(")) readModules(program, path, application);
  return application;
}

/** The controllers of each `@Module` class of a file, and the paths RouterModule.register gives modules. */
function readModules(program: Program, path: string, application: NestApplication) {
  const record = program.load(path);
  if (!record) return;
  for (const statement of record.source.ast.program.body) {
    const declaration = statement.type === "ExportNamedDeclaration" || statement.type === "ExportDefaultDeclaration" ? statement.declaration : statement;
    if (declaration?.type !== "ClassDeclaration" || !declaration.id) continue;
    for (const decorator of declaration.decorators ?? []) {
      const expression = decorator.expression;
      if (expression.type !== "CallExpression" || expression.callee.type !== "Identifier" || expression.callee.name !== "Module") continue;
      const metadata = program.evaluate(expression.arguments[0], record.scope);
      if (metadata.kind !== "object") continue;
      const controllers = metadata.props.get("controllers");
      for (const controller of controllers?.kind === "array" ? controllers.items : []) {
        const name = className(controller);
        if (name !== undefined && !application.controllerModules.has(name)) application.controllerModules.set(name, declaration.id.name);
      }
      const imports = metadata.props.get("imports");
      for (const imported of imports?.kind === "array" ? imports.items : []) routerModulePaths(imported, application);
    }
  }
}

/** The module paths of a RouterModule.register([...]) among a module's imports, children below their parents. */
function routerModulePaths(value: Value, application: NestApplication) {
  if (value.kind !== "object" || !value.props.has("routerModuleRoutes")) return;
  const routes = value.props.get("routerModuleRoutes")!;
  const walk = (items: Value, above: string) => {
    for (const route of items.kind === "array" ? items.items : []) {
      if (route.kind !== "object") continue;
      const path = `${above}/${textOf(route.props.get("path") ?? UNKNOWN) ?? ""}`;
      const module = className(route.props.get("module"));
      if (module !== undefined) application.modulePaths.set(module, path);
      walk(route.props.get("children") ?? UNKNOWN, path);
    }
  };
  walk(routes, "");
}
