import type { CallExpression, Expression, Node, ObjectExpression } from "@babel/types";
import { expressionArguments } from "../analysis";
import type { Program } from "./interpreter";
import { PROJECT_DIR_MARK } from "./interpreter";
import { AUTOLOAD_PACKAGES } from "./packages";
import type { FunctionValue, RouterNode, Scope, Value } from "./values";
import { UNKNOWN, objectValue, textOf } from "./values";
import { isTestFile } from "./testFiles";

/** Method names that add a route, as each framework spells them (`del` is koa-router's DELETE). */
export const ROUTE_METHODS: ReadonlySet<string> = new Set(["get", "query", "post", "put", "patch", "delete", "del", "options", "head", "trace", "connect", "all"]);

const AUTOLOAD_INDEX = /^index\.(ts|js|mjs|cjs|mts|cts)$/;
const AUTOLOAD_HOOKS = /^autohooks\./;

const sourceText = (node: Node, scope: Scope) => scope.module.source.code.slice(node.start ?? 0, node.end ?? 0);

function pathTexts(value: Value): string[] | undefined {
  const single = textOf(value);
  if (single !== undefined) return [single];
  if (value.kind === "array") {
    const texts = value.items.map(textOf);
    return texts.every((text) => text !== undefined) ? (texts as string[]) : undefined;
  }
  return undefined;
}

/** What a plug-in argument of `register` runs: a function, or a module whose default export is one. */
function pluginFunction(program: Program, value: Value): FunctionValue | undefined {
  if (value.kind === "function") return value;
  if (value.kind === "object") {
    const fallback = program.property(value, "default");
    if (fallback.kind === "function") return fallback;
  }
  return undefined;
}

/** The expression a property of an object literal argument holds. */
function literalProperty(node: Node | undefined, name: string): Expression | undefined {
  if (node?.type !== "ObjectExpression") return undefined;
  for (const property of (node as ObjectExpression).properties) {
    if (property.type !== "ObjectProperty" || property.computed) continue;
    const key = property.key.type === "Identifier" ? property.key.name : property.key.type === "StringLiteral" ? property.key.value : undefined;
    if (key === name) return property.value as Expression;
  }
  return undefined;
}

/**
 * The calls made on router and application objects: routes added with a
 * method name, `route()` chains and option objects, mounts with `use`,
 * `register`, `route` (Hono), `basePath` and `group`, koa-router's prefixes,
 * and @fastify/autoload's folder of plug-ins.
 */
export class RouterCalls {
  constructor(private readonly program: Program) {}

  call(object: Extract<Value, { kind: "router" | "chain" }>, name: string, node: CallExpression, scope: Scope): Value {
    const program = this.program;
    if (object.kind === "chain") {
      if (!ROUTE_METHODS.has(name)) return program.unknownCall(node, scope);
      this.addRoute(object.router, name, object.path, node, expressionArguments(node), 0, scope);
      return object;
    }
    const router = object.router;
    const args = expressionArguments(node);
    if (ROUTE_METHODS.has(name)) return this.routeCall(object, name, node, args, scope);
    switch (name) {
      case "route":
        return this.routeMethod(object, node, args, scope);
      case "use":
        this.use(router, args, scope);
        return object;
      case "register":
        this.register(router, args, scope);
        return object;
      case "on":
        if (router.framework === "hono" && args.length >= 3) {
          const methods = pathTexts(program.evaluate(args[0], scope)) ?? [];
          for (const path of pathTexts(program.evaluate(args[1], scope)) ?? []) for (const method of methods) this.addRoute(router, method.toLowerCase(), path, node, args, 2, scope);
          return object;
        }
        break;
      case "prefix": {
        const prefix = textOf(program.evaluate(args[0], scope));
        if (router.framework === "koa" && prefix !== undefined) router.prefix = prefix;
        return object;
      }
      case "routes":
      case "middleware":
        if (router.framework === "koa") return object;
        break;
      case "basePath": {
        const path = textOf(program.evaluate(args[0], scope));
        if (router.framework !== "hono" || path === undefined) break;
        const child = program.newRouter("hono", "router");
        child.parents.push({ parent: router, path });
        return { kind: "router", router: child };
      }
      case "group": {
        const path = textOf(program.evaluate(args[0], scope));
        const callback = program.evaluate(args.at(-1), scope);
        if (router.framework !== "elysia" || path === undefined || callback.kind !== "function") break;
        const child = program.newRouter("elysia", "router");
        child.parents.push({ parent: router, path });
        program.callFunction(callback, [{ kind: "router", router: child }], undefined);
        return object;
      }
      case "swagger":
        if (router.swagger) {
          const options = program.evaluate(args[0], scope);
          const endpoint = (key: string, fallback: string) => (options.kind === "object" ? textOf(options.props.get(key) ?? UNKNOWN) : undefined) ?? fallback;
          this.addRoute(router, "get", endpoint("swaggerJsonEndpoint", "/swagger-json"), node, [], 0, scope);
          this.addRoute(router, "get", endpoint("swaggerHtmlEndpoint", "/swagger-html"), node, [], 0, scope);
          return object;
        }
        break;
    }
    // Anything else (listen, set, decorate, addHook…): callbacks given to it may still be called.
    program.unknownCall(node, scope);
    return object;
  }

  private routeCall(object: Extract<Value, { kind: "router" }>, name: string, node: CallExpression, args: Expression[], scope: Scope): Value {
    const program = this.program;
    const router = object.router;
    // A route needs a path and a handler: express's app.get('setting') reads a setting.
    if (args.length < 2) return router.framework === "express" && name === "get" ? UNKNOWN : object;
    let pathArgument = 0;
    let first = program.evaluate(args[0], scope);
    // koa-router's named routes: router.get('name', '/path', handler).
    if (router.framework === "koa" && args.length >= 3 && first.kind === "string") {
      const second = program.evaluate(args[1], scope);
      if (pathTexts(second)) {
        first = second;
        pathArgument = 1;
      }
    }
    for (const path of pathTexts(first) ?? []) this.addRoute(router, name, path, node, args, pathArgument + 1, scope);
    return object;
  }

  private routeMethod(object: Extract<Value, { kind: "router" }>, node: CallExpression, args: Expression[], scope: Scope): Value {
    const program = this.program;
    const router = object.router;
    if (router.framework === "hono") {
      const path = textOf(program.evaluate(args[0], scope));
      const child = program.evaluate(args[1], scope);
      if (path !== undefined && child.kind === "router") child.router.parents.push({ parent: router, path });
      return object;
    }
    if (router.framework === "fastify") {
      const options = program.evaluate(args[0], scope);
      if (options.kind !== "object") return object;
      const methods = pathTexts(options.props.get("method") ?? UNKNOWN) ?? [];
      const paths = pathTexts(options.props.get("url") ?? options.props.get("path") ?? UNKNOWN) ?? [];
      const handler = literalProperty(args[0], "handler");
      for (const path of paths) for (const method of methods) this.addRoute(router, method.toLowerCase(), path, node, handler ? [handler] : [], 0, scope);
      return object;
    }
    const path = textOf(program.evaluate(args[0], scope));
    return path === undefined ? UNKNOWN : { kind: "chain", router, path };
  }

  private use(router: RouterNode, args: Expression[], scope: Scope) {
    const program = this.program;
    const values = args.map((argument) => program.evaluate(argument, scope));
    if (values.length === 0) return;
    let paths = pathTexts(values[0]);
    let warning: string | undefined;
    let children = values;
    if (paths) children = values.slice(1);
    else if (values.length >= 2 && values[0].kind === "unknown") {
      // A mount path computed at run time: what is mounted still counts, without that part.
      warning = `The mount path ${sourceText(args[0], scope)} is computed at run time; the path shown lacks it.`;
      paths = [""];
      children = values.slice(1);
    } else paths = [""];
    const mount = (child: Value, extra: string) => {
      if (child.kind === "router" && child.router !== router) {
        for (const path of paths!) child.router.parents.push({ parent: router, path: path + extra, warning });
      } else if (child.kind === "mounted") mount(child.child, extra + child.path);
      else if (child.kind === "array") for (const item of child.items) mount(item, extra);
      else if (child.kind === "function" && router.framework === "elysia") program.callFunction(child, [{ kind: "router", router }], undefined);
    };
    for (const child of children) mount(child, "");
  }

  private register(router: RouterNode, args: Expression[], scope: Scope) {
    const program = this.program;
    const plugin = program.evaluate(args[0], scope);
    const options = args[1] ? program.evaluate(args[1], scope) : objectValue();
    if (plugin.kind === "package" && AUTOLOAD_PACKAGES.has(plugin.name)) {
      this.autoload(router, options);
      return;
    }
    const fn = pluginFunction(program, plugin);
    if (!fn) return;
    let prefix = "";
    let warning: string | undefined;
    if (options.kind === "object" && options.props.has("prefix")) {
      const text = textOf(options.props.get("prefix")!);
      if (text === undefined) warning = `The prefix of this plug-in is computed at run time; the path shown lacks it.`;
      else prefix = text;
    } else if (options.kind === "unknown" && args[1]) {
      warning = `The options of this plug-in (${sourceText(args[1], scope)}) are computed at run time; a prefix among them is not shown.`;
    }
    this.runPlugin(router, fn, prefix, warning, options);
  }

  private runPlugin(router: RouterNode, fn: FunctionValue, prefix: string, warning: string | undefined, options: Value) {
    const program = this.program;
    if (fn.sharesContext) {
      program.callFunction(fn, [{ kind: "router", router }, options], undefined);
      return;
    }
    const child = program.newRouter("fastify", "router");
    child.parents.push({ parent: router, path: prefix, warning });
    program.callFunction(fn, [{ kind: "router", router: child }, options], undefined);
  }

  /** @fastify/autoload: every plug-in file below `dir`, each under the prefix its folders give. */
  private autoload(router: RouterNode, options: Value) {
    const program = this.program;
    if (options.kind !== "object") return;
    const dir = textOf(options.props.get("dir") ?? UNKNOWN);
    if (dir === undefined || !dir.startsWith(PROJECT_DIR_MARK)) return;
    const folder = dir.slice(PROJECT_DIR_MARK.length);
    const pluginOptions = options.props.get("options") ?? objectValue();
    const outer = pluginOptions.kind === "object" ? (textOf(pluginOptions.props.get("prefix") ?? UNKNOWN) ?? "") : "";
    const folderPrefixes = options.props.get("dirNameRoutePrefix")?.kind !== "boolean" || (options.props.get("dirNameRoutePrefix") as { value: boolean }).value;
    const files = program.files.filesBelow(folder).filter((file) => {
      const name = file.slice(file.lastIndexOf("/") + 1);
      return !isTestFile(file) && !name.startsWith(".") && !name.startsWith("_") && !AUTOLOAD_HOOKS.test(name) && !name.endsWith(".d.ts");
    });
    const folderOf = (file: string) => file.slice(0, file.lastIndexOf("/"));
    const indexed = new Set(files.filter((file) => AUTOLOAD_INDEX.test(file.slice(file.lastIndexOf("/") + 1))).map(folderOf));
    for (const file of files) {
      const own = folderOf(file);
      // A folder with an index file is that one plug-in; its other files are the index's own business.
      if (indexed.has(own) && !AUTOLOAD_INDEX.test(file.slice(file.lastIndexOf("/") + 1))) continue;
      const record = program.load(file);
      if (!record) continue;
      const fn = pluginFunction(program, program.exportOf(record, "default", new Set()));
      if (!fn) continue;
      const relative = own.length > folder.length ? own.slice(folder.length + 1) : "";
      const segments = folderPrefixes && relative !== "" ? relative.split("/").map((segment) => (segment.startsWith("_") ? `:${segment.slice(1)}` : segment)) : [];
      const autoPrefix = textOf(program.exportOf(record, "autoPrefix", new Set()));
      const prefix = `${outer}${segments.map((segment) => `/${segment}`).join("")}${autoPrefix ?? ""}`;
      this.runPlugin(router, fn, prefix, undefined, pluginOptions);
    }
  }

  private addRoute(router: RouterNode, method: string, path: string, call: CallExpression, args: Expression[], middlewareStart: number, scope: Scope) {
    router.routes.push({ method: method === "del" ? "delete" : method, path, call, args, middlewareStart, source: scope.module.source });
  }
}
