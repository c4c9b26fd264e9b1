// Which object a name in a file stands for, through the file's imports, so
// that a router mounted from another module keeps its own module's prefix.
import type { SourceFileEntry } from "../core";
import { joinPythonRoutePath, walkPythonAst } from "./pyast";
import type { AppDeclaration, MountRecord, ParsedPythonFile, PyNode } from "./pyast";

export interface ProjectFile {
  entry: SourceFileEntry;
  /** Its place in the project's file collection, highest priority first. */
  rank: number;
  parsed: ParsedPythonFile;
  declarations: AppDeclaration[];
  mounts: MountRecord[];
}

/** An object: the file that declares it and its variable there. */
export interface Symbol {
  file: number;
  variable: string;
}

export type Binding = { module: string } | { module: string; name: string };

const bindingCache = new WeakMap<ParsedPythonFile, Map<string, Map<string, Binding>>>();

/** The dotted module name of a project-relative path: app/routers/users.py gives app.routers.users. */
export function moduleNameOf(relativePath: string): string {
  const parts = relativePath.replace(/\.py$/, "").split("/").filter((part) => part !== "" && part !== ".");
  if (parts.at(-1) === "__init__") parts.pop();
  return parts.join(".");
}

function importBindings(file: ParsedPythonFile, moduleName: string, isPackage: boolean): Map<string, Binding> {
  const bindings = new Map<string, Binding>();
  const packageParts = moduleName === "" ? [] : moduleName.split(".");
  if (!isPackage) packageParts.pop();
  walkPythonAst(file.ast, (node) => {
    if (node._type === "Import") {
      for (const alias of node.names as PyNode[]) {
        const name = alias.name as string;
        const asname = alias.asname as string | null;
        // "import a.b" binds "a"; names are looked up by their full dotted text first.
        bindings.set(asname ?? name, { module: name });
      }
    } else if (node._type === "ImportFrom") {
      const level = (node.level as number) ?? 0;
      const base = level === 0 ? [] : packageParts.slice(0, Math.max(0, packageParts.length - (level - 1)));
      const module = [...base, ...((node.module as string | null)?.split(".") ?? [])].join(".");
      for (const alias of node.names as PyNode[]) {
        const name = alias.name as string;
        if (name === "*") continue;
        bindings.set((alias.asname as string | null) ?? name, { module, name });
      }
    }
  });
  return bindings;
}

/** Resolves names across a project's parsed files. */
export class ModuleScope {
  private readonly moduleNames: string[];
  private readonly bindings: Map<string, Binding>[];

  private readonly moduleIndex = new Map<string, number>();
  private readonly found = new Map<string, number | undefined>();

  constructor(readonly files: ProjectFile[]) {
    this.moduleNames = files.map((file) => moduleNameOf(file.entry.relativePath));
    this.moduleNames.forEach((name, index) => {
      if (!this.moduleIndex.has(name)) this.moduleIndex.set(name, index);
    });
    this.bindings = files.map((file, index) => {
      const isPackage = /(^|\/)__init__\.py$/.test(file.entry.relativePath);
      // The bindings depend on the tree and the module's name alone, so a cached tree keeps them.
      const key = `${this.moduleNames[index]}:${isPackage}`;
      let byName = bindingCache.get(file.parsed);
      if (!byName) bindingCache.set(file.parsed, (byName = new Map()));
      let bindings = byName.get(key);
      if (!bindings) byName.set(key, (bindings = importBindings(file.parsed, this.moduleNames[index], isPackage)));
      return bindings;
    });
  }

  /** The file of a module; a project whose import root is a subfolder (src/app) matches by the end of the name. */
  fileOfModule(module: string): number | undefined {
    if (module === "") return undefined;
    const exact = this.moduleIndex.get(module);
    if (exact !== undefined) return exact;
    if (this.found.has(module)) return this.found.get(module);
    const index = this.moduleNames.findIndex((name) => name.endsWith(`.${module}`));
    const file = index === -1 ? undefined : index;
    this.found.set(module, file);
    return file;
  }

  /** The import that binds a name in a file, if any. */
  importOf(file: number, name: string): Binding | undefined {
    return this.bindings[file].get(name);
  }

  private declares(file: number, variable: string): boolean {
    return this.files[file].declarations.some((declaration) => declaration.variable === variable);
  }

  /** The module a name of a file stands for, when it stands for one. */
  private moduleOf(file: number, name: string): number | undefined {
    const binding = this.bindings[file].get(name);
    if (binding) {
      if ("name" in binding) return this.fileOfModule(`${binding.module}.${binding.name}`);
      return this.fileOfModule(binding.module);
    }
    return undefined;
  }

  /** The object an expression of a file names (router, users.router, api.v1.users.router), or undefined when no file declares it. */
  resolve(file: number, expression: string, seen = new Set<string>()): Symbol | undefined {
    const key = `${file}:${expression}`;
    if (seen.has(key)) return undefined;
    seen.add(key);
    const dot = expression.lastIndexOf(".");
    if (dot === -1) {
      if (this.declares(file, expression)) return { file, variable: expression };
      const binding = this.bindings[file].get(expression);
      if (binding && "name" in binding) {
        const from = this.fileOfModule(binding.module);
        if (from !== undefined) return this.resolve(from, binding.name, seen);
      }
      return undefined;
    }
    const head = expression.slice(0, dot);
    const variable = expression.slice(dot + 1);
    const module = this.moduleOf(file, head) ?? (this.bindings[file].has(head.split(".")[0]) ? this.fileOfModule(head) : undefined);
    return module === undefined ? undefined : this.resolve(module, variable, seen);
  }

  declarationOf(symbol: Symbol): AppDeclaration | undefined {
    return this.files[symbol.file].declarations.find((declaration) => declaration.variable === symbol.variable);
  }
}

export interface PrefixRules {
  /** Flask: a prefix given where a blueprint is registered replaces the blueprint's own. */
  mountPrefixReplacesOwn: boolean;
}

interface ResolvedMount {
  parent: Symbol | undefined;
  parentVar: string;
  child: Symbol;
  mount: MountRecord;
  /** The file that makes the mount. */
  file: number;
}

/** The text of a prefix expression of a file that is no literal, when the sources tell it. */
export type PrefixText = (file: number, node: PyNode) => string | undefined;

/**
 * Path prefixes of the objects of a project. An object a file declares is
 * found through that file's imports; a name no file declares or imports is
 * matched by name alone, the first declaration anywhere.
 */
export class PrefixResolver {
  private readonly mounts: ResolvedMount[] = [];
  // The first mount of each object, and each object's resolved prefix.
  private readonly mountOf = new Map<string, ResolvedMount>();
  private readonly resolved = new Map<string, string>();
  private readonly firstDeclaring = new Map<string, number>();
  private readonly allDeclarations: AppDeclaration[];
  private readonly allMounts: MountRecord[];

  constructor(
    private readonly scope: ModuleScope,
    private readonly rules: PrefixRules,
    private readonly prefixText: PrefixText = () => undefined,
  ) {
    this.allDeclarations = scope.files.flatMap((file) => file.declarations);
    this.allMounts = scope.files.flatMap((file) => file.mounts);
    scope.files.forEach((file, index) => {
      for (const declaration of file.declarations) if (!this.firstDeclaring.has(declaration.variable)) this.firstDeclaring.set(declaration.variable, index);
    });
    scope.files.forEach((file, index) => {
      for (const mount of file.mounts) {
        if (mount.parentVar === "__urlpatterns__" || mount.childExpression === undefined) continue;
        const child = scope.resolve(index, mount.childExpression) ?? this.byName(mount.childVar);
        if (!child) continue;
        const resolved = { parent: scope.resolve(index, mount.parentVar) ?? this.byName(mount.parentVar), parentVar: mount.parentVar, child, mount, file: index };
        this.mounts.push(resolved);
        const key = `${child.file}:${child.variable}`;
        if (!this.mountOf.has(key)) this.mountOf.set(key, resolved);
      }
    });
  }

  /** A prefix as written: its literal text, or the text its expression stands for; undefined when that cannot be told. */
  private written(file: number, literal: string, node: PyNode | undefined): string | undefined {
    if (!node || node._type === "Constant") return literal;
    return this.prefixText(file, node) ?? (literal === "" ? undefined : literal);
  }

  private byName(variable: string): Symbol | undefined {
    if (variable === "") return undefined;
    const file = this.firstDeclaring.get(variable);
    return file === undefined ? undefined : { file, variable };
  }

  /** A key for the object a receiver of a file names, the same wherever it is named from; undefined when no file declares it. */
  symbolOf(file: number, receiver: string): string | undefined {
    const symbol = this.scope.resolve(file, receiver) ?? this.byName(receiver);
    return symbol ? `${symbol.file}:${symbol.variable}` : undefined;
  }

  /** Whether a receiver of a file names an app, router or blueprint the project declares. */
  declares(file: number, receiver: string): boolean {
    return this.symbolOf(file, receiver) !== undefined;
  }

  /** The prefix of the object a receiver of a file names. */
  prefixOf(file: number, receiver: string): string {
    const symbol = this.scope.resolve(file, receiver) ?? this.byName(receiver);
    if (!symbol) return this.fallback(receiver);
    return this.resolveSymbol(symbol, new Set());
  }

  /**
   * The calls that make and mount the object a receiver names, up its mount
   * chain: the declaration's call, then each mount's call and its parent's
   * declaration, and so on. FastAPI reads their `dependencies` from them.
   */
  chainCalls(file: number, receiver: string): PyNode[] {
    const calls: PyNode[] = [];
    const seen = new Set<string>();
    let symbol = this.scope.resolve(file, receiver) ?? this.byName(receiver);
    while (symbol) {
      const key = `${symbol.file}:${symbol.variable}`;
      if (seen.has(key)) break;
      seen.add(key);
      const call = this.scope.declarationOf(symbol)?.call;
      if (call) calls.push(call);
      const mount = this.mountOf.get(key);
      if (mount?.mount.call) calls.push(mount.mount.call);
      symbol = mount?.parent;
    }
    return calls;
  }

  private fallback(receiver: string): string {
    return resolveByName(receiver, this.allDeclarations, this.allMounts, this.rules);
  }

  private resolveSymbol(symbol: Symbol, visited: Set<string>): string {
    const key = `${symbol.file}:${symbol.variable}`;
    if (visited.has(key)) return "";
    visited.add(key);
    const known = this.resolved.get(key);
    if (known !== undefined) return known;
    const declaration = this.scope.declarationOf(symbol);
    const own = (declaration && this.written(symbol.file, declaration.prefix, declaration.prefixNode)) ?? "";
    const mount = this.mountOf.get(key);
    let prefix = own;
    if (mount) {
      const parent = mount.parent ? this.resolveSymbol(mount.parent, visited) : "";
      const given = mount.mount.hasPrefix ? this.written(mount.file, mount.mount.prefix, mount.mount.prefixNode) : undefined;
      prefix = this.rules.mountPrefixReplacesOwn && given !== undefined ? joinPythonRoutePath(parent, given) : joinPythonRoutePath(parent, given, own);
    }
    // Only a walk that met no cycle is kept: a cut cycle depends on where the walk began.
    if (visited.size === 1 || !mount) this.resolved.set(key, prefix);
    return prefix;
  }
}

/** Name-only prefix resolution, with the given replacement rule. */
function resolveByName(variable: string, declarations: AppDeclaration[], mounts: MountRecord[], rules: PrefixRules, visited = new Set<string>()): string {
  if (visited.has(variable)) return "";
  visited.add(variable);
  const own = declarations.find((declaration) => declaration.variable === variable)?.prefix ?? "";
  const mount = mounts.find((candidate) => candidate.childVar === variable);
  if (!mount) return own;
  const parent = resolveByName(mount.parentVar, declarations, mounts, rules, visited);
  if (rules.mountPrefixReplacesOwn && mount.hasPrefix) return joinPythonRoutePath(parent, mount.prefix);
  return joinPythonRoutePath(parent, mount.prefix, own);
}
