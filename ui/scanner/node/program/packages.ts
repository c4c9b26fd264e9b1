import type { CallExpression, NewExpression } from "@babel/types";
import type { Program } from "./interpreter";
import { joinProjectDir, PROJECT_DIR_MARK } from "./interpreter";
import type { RouterFramework, Scope, Value } from "./values";
import { UNKNOWN, objectValue, stringValue, textOf } from "./values";

/** Packages whose exports make a router or an application, by the member path called. */
const ROUTER_FACTORIES: ReadonlyArray<{ packages: readonly string[]; member: string; framework: RouterFramework; origin: "app" | "router"; swagger?: boolean }> = [
  { packages: ["express"], member: "", framework: "express", origin: "app" },
  { packages: ["express"], member: "Router", framework: "express", origin: "router" },
  { packages: ["koa"], member: "", framework: "koa", origin: "app" },
  { packages: ["koa"], member: "default", framework: "koa", origin: "app" },
  { packages: ["koa-router", "@koa/router"], member: "", framework: "koa", origin: "router" },
  { packages: ["koa-router", "@koa/router"], member: "Router", framework: "koa", origin: "router" },
  { packages: ["koa-router", "@koa/router"], member: "default", framework: "koa", origin: "router" },
  { packages: ["koa-swagger-decorator"], member: "SwaggerRouter", framework: "koa", origin: "router", swagger: true },
  { packages: ["fastify"], member: "", framework: "fastify", origin: "app" },
  { packages: ["fastify"], member: "fastify", framework: "fastify", origin: "app" },
  { packages: ["fastify"], member: "default", framework: "fastify", origin: "app" },
  { packages: ["hono"], member: "Hono", framework: "hono", origin: "app" },
  { packages: ["elysia"], member: "Elysia", framework: "elysia", origin: "app" },
];

export const AUTOLOAD_PACKAGES: ReadonlySet<string> = new Set(["@fastify/autoload", "fastify-autoload"]);
const FASTIFY_PLUGIN_PACKAGES = new Set(["fastify-plugin"]);

/** The prefix option of a router made with options (koa-router's and Elysia's `prefix`). */
function prefixOf(options: Value | undefined): string {
  if (options?.kind === "string") return options.value;
  if (options?.kind !== "object") return "";
  return textOf(options.props.get("prefix") ?? UNKNOWN) ?? "";
}

/**
 * A call of a package export that the analysis knows: router and application
 * factories, fastify-plugin's wrapper, koa-mount, @nestjs/config's
 * `registerAs`, and the path helpers that build a routes folder. Undefined for
 * any other package call.
 */
export function packageCall(program: Program, target: Extract<Value, { kind: "package" }>, node: CallExpression | NewExpression, scope: Scope, _isNew: boolean): Value | undefined {
  const member = target.member.join(".");
  const factory = ROUTER_FACTORIES.find((entry) => entry.packages.includes(target.name) && entry.member === member);
  if (factory) {
    const args = program.argumentValues(node, scope);
    const router = program.newRouter(factory.framework, factory.origin, factory.framework === "koa" || factory.framework === "elysia" ? prefixOf(args[0]) : "");
    if (factory.swagger) router.swagger = true;
    return { kind: "router", router };
  }
  if (FASTIFY_PLUGIN_PACKAGES.has(target.name) && (member === "" || member === "default")) {
    const [plugin] = program.argumentValues(node, scope);
    return plugin?.kind === "function" ? { ...plugin, sharesContext: true } : plugin ?? UNKNOWN;
  }
  if (target.name === "koa-mount" && member === "") {
    const args = program.argumentValues(node, scope);
    const path = args.length > 1 ? textOf(args[0]) : "";
    return path === undefined ? UNKNOWN : { kind: "mounted", path, child: args[args.length - 1] ?? UNKNOWN };
  }
  if (target.name === "@nestjs/config" && member === "registerAs") {
    const [namespace, factoryFn] = program.argumentValues(node, scope);
    const name = textOf(namespace ?? UNKNOWN);
    if (name !== undefined && factoryFn?.kind === "function") program.configNamespaces.set(name, factoryFn);
    return factoryFn ?? UNKNOWN;
  }
  if (target.name === "@nestjs/core" && member === "RouterModule.register") {
    const [routes] = program.argumentValues(node, scope);
    return objectValue([["routerModuleRoutes", routes ?? UNKNOWN]]);
  }
  if (target.name === "path" && (member === "join" || member === "resolve")) return joinProjectDir(program.argumentValues(node, scope));
  if (target.name === "path" && member === "dirname") {
    const text = textOf(program.argumentValues(node, scope)[0] ?? UNKNOWN);
    if (text === undefined || !text.startsWith(PROJECT_DIR_MARK)) return UNKNOWN;
    const slash = text.lastIndexOf("/");
    return stringValue(slash < PROJECT_DIR_MARK.length ? PROJECT_DIR_MARK : text.slice(0, slash));
  }
  if (target.name === "url" && member === "fileURLToPath") return program.argumentValues(node, scope)[0] ?? UNKNOWN;
  if (target.name === "global:Object" && (member === "assign" || member === "values" || member === "entries" || member === "keys")) {
    const args = program.argumentValues(node, scope);
    if (member === "assign") {
      const merged = args[0]?.kind === "object" ? args[0] : objectValue();
      for (const source of args.slice(1)) if (source.kind === "object") for (const [key, value] of source.props) merged.props.set(key, value);
      return merged;
    }
    const object = args[0];
    if (object?.kind !== "object") return UNKNOWN;
    const entries = [...object.props];
    const items: Value[] =
      member === "values" ? entries.map(([, value]) => value) : member === "keys" ? entries.map(([key]) => stringValue(key)) : entries.map(([key, value]) => ({ kind: "array", items: [stringValue(key), value] }));
    return { kind: "array", items };
  }
  return undefined;
}
