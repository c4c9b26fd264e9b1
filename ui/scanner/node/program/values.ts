import type { CallExpression, Class, Expression, Node } from "@babel/types";
import type { ParsedSource } from "../parse";

/** The frameworks whose router objects the analysis follows. */
export type RouterFramework = "express" | "koa" | "fastify" | "hono" | "elysia";

/** One route registered on a router: its method as written and its own path. */
export interface RouteRecord {
  method: string;
  path: string;
  call: CallExpression;
  /** The arguments that hold middleware and the handler, in order, from `middlewareStart`. */
  args: Expression[];
  middlewareStart: number;
  source: ParsedSource;
}

export interface MountEdge {
  parent: RouterNode;
  path: string;
  /** Set when the mount path could not be read, so the paths below it lack a part. */
  warning?: string;
}

/** A router or application object, and where it is mounted. */
export interface RouterNode {
  id: number;
  framework: RouterFramework;
  /** The router's own prefix (koa-router's `prefix`, an Elysia prefix). */
  prefix: string;
  /** How the object came to be: made by its framework's app factory, as a router, or assumed for an entry function's parameter. */
  origin: "app" | "router" | "entry";
  parents: MountEdge[];
  routes: RouteRecord[];
  /** A note for every path below this root (an entry function's router, whose mount is unknown). */
  note?: string;
  /** A koa-swagger-decorator router, which serves its documentation routes once `swagger()` is called. */
  swagger?: boolean;
}

export type FunctionLike = Extract<
  Node,
  { type: "ArrowFunctionExpression" | "FunctionExpression" | "FunctionDeclaration" | "ClassMethod" | "ClassPrivateMethod" | "ObjectMethod" }
>;

export interface ObjectValue {
  kind: "object";
  props: Map<string, Value>;
  /** Properties read when asked (a module's re-exports, live bindings). */
  lazy?: Map<string, () => Value>;
  /** The class an instance was made from. */
  klass?: ClassValue;
}

export interface FunctionValue {
  kind: "function";
  node: FunctionLike;
  scope: Scope;
  thisValue?: Value;
  /** Wrapped by fastify-plugin: registered in its parent's context, without a prefix of its own. */
  sharesContext?: boolean;
}

export interface ClassValue {
  kind: "class";
  node: Class;
  scope: Scope;
  statics: Map<string, Value>;
}

export type Value =
  | { kind: "string"; value: string }
  | { kind: "number"; value: number }
  | { kind: "boolean"; value: boolean }
  | { kind: "undefined" }
  | ObjectValue
  | { kind: "array"; items: Value[] }
  | FunctionValue
  | ClassValue
  | { kind: "router"; router: RouterNode }
  /** `router.route(path)`, whose method calls each add a route. */
  | { kind: "chain"; router: RouterNode; path: string }
  /** A router wrapped with a mount path (koa-mount). */
  | { kind: "mounted"; path: string; child: Value }
  /** A package export and the member path read from it (express, express.Router). */
  | { kind: "package"; name: string; member: string[] }
  | { kind: "unknown" };

export const UNKNOWN: Value = { kind: "unknown" };
export const UNDEFINED: Value = { kind: "undefined" };

export const stringValue = (value: string): Value => ({ kind: "string", value });

export function objectValue(entries: Iterable<readonly [string, Value]> = []): ObjectValue {
  return { kind: "object", props: new Map(entries) };
}

/** A value's text when it is a known string or number. */
export function textOf(value: Value): string | undefined {
  if (value.kind === "string") return value.value;
  if (value.kind === "number") return String(value.value);
  return undefined;
}

/** Whether a value is known to be truthy (true), falsy (false), or not known. */
export function truthiness(value: Value): boolean | undefined {
  switch (value.kind) {
    case "string":
      return value.value !== "";
    case "number":
      return value.value !== 0;
    case "boolean":
      return value.value;
    case "undefined":
      return false;
    case "unknown":
    case "package":
      return undefined;
    default:
      return true;
  }
}

/** A variable's value, read when first needed (a declaration met later in the text, an import). */
export class Slot {
  private value: Value | undefined;
  private computing = false;

  constructor(private compute?: () => Value) {}

  static of(value: Value): Slot {
    const slot = new Slot();
    slot.value = value;
    return slot;
  }

  get(): Value {
    if (this.value !== undefined) return this.value;
    if (!this.compute || this.computing) return UNKNOWN;
    this.computing = true;
    try {
      this.value = this.compute();
    } finally {
      this.computing = false;
    }
    return this.value;
  }

  /** Whether the value was already computed (so a declaration met later does not compute it again). */
  get settled(): boolean {
    return this.value !== undefined;
  }

  set(value: Value): void {
    this.value = value;
    this.compute = undefined;
  }
}

export class Scope {
  readonly names = new Map<string, Slot>();

  constructor(
    readonly parent: Scope | undefined,
    readonly module: ModuleRecord,
    readonly thisValue: Value | undefined,
  ) {}

  lookup(name: string): Slot | undefined {
    for (let scope: Scope | undefined = this; scope; scope = scope.parent) {
      const slot = scope.names.get(name);
      if (slot) return slot;
    }
    return undefined;
  }
}

export interface ModuleRecord {
  path: string;
  source: ParsedSource;
  scope: Scope;
  /** ES exports and CommonJS `exports.name` assignments. */
  exports: ObjectValue;
  /** What `module.exports =` assigned, if anything. */
  assigned?: Value;
  /** Modules whose exports `export *` passes on. */
  stars: string[];
  done: boolean;
}
