import type { Node } from "@babel/types";
import type { ScanFs, SourceFileEntry } from "../core";
import { identifierName, joinRoutePath, literalText, memberPropertyName, mountImportMap, resolveMountModule } from "./analysis";
import type { ParsedSource, ProjectFiles } from "./parse";
import { parseSourceCached, walkSource } from "./parse";

export interface InFileMount {
  parent: string;
  mountPath: string;
}

export interface FileMount {
  targetFile: string;
  parentFile: string;
  mountPath: string;
}

export type FileMountMap = Map<string, { parentFile: string; mountPath: string }>;

export interface MountCall {
  parent: string;
  mountPath: string;
  routerIdent: Node;
}

export function readMountCall(parent: string, callArgs: readonly Node[]): MountCall | undefined {
  const args = callArgs.filter((arg) => arg.type !== "SpreadElement");
  if (args.length === 0) return undefined;
  const path = literalText(args[0]);
  if (path !== undefined && path !== "") {
    for (let index = args.length - 1; index >= 1; index--) {
      if (args[index].type === "Identifier") return { parent, mountPath: path, routerIdent: args[index] };
    }
    return undefined;
  }
  return args[0].type === "Identifier" ? { parent, mountPath: "", routerIdent: args[0] } : undefined;
}

export function prefixOption(node: Node | null | undefined): string {
  if (node?.type !== "ObjectExpression") return "";
  for (const property of node.properties) {
    if (property.type !== "ObjectProperty") continue;
    const key = property.key.type === "StringLiteral" ? property.key.value : identifierName(property.key);
    if (key === "prefix") return literalText(property.value) ?? "";
  }
  return "";
}

// The prefix of a plug-in registration: the `prefix` option of its second argument.
function registerPrefix(args: readonly Node[]): string {
  const options = args[1];
  return options && options.type !== "SpreadElement" ? prefixOption(options) : "";
}

export function routerConstructorPrefixes(source: ParsedSource): Map<string, string> {
  const prefixes = new Map<string, string>();
  walkSource(source, {
    VariableDeclarator(node) {
      if (node.type !== "VariableDeclarator" || node.id.type !== "Identifier" || node.init?.type !== "CallExpression") return;
      const callee = node.init.callee;
      if (identifierName(callee) !== "Router" && memberPropertyName(callee) !== "Router") return;
      const prefix = literalText(node.init.arguments[0]);
      if (prefix !== undefined && prefix !== "") prefixes.set(node.id.name, prefix);
    },
  });
  return prefixes;
}

/** Calls of a property on a named object: `object.property(...)`. */
function eachNamedMethodCall(source: ParsedSource, visit: (object: string, property: string, args: Node[]) => void): void {
  walkSource(source, {
    CallExpression(node) {
      if (node.type !== "CallExpression" || node.callee.type !== "MemberExpression") return;
      const object = identifierName(node.callee.object);
      const property = memberPropertyName(node.callee);
      if (object !== undefined && property !== undefined) visit(object, property, node.arguments as Node[]);
    },
  });
}

export function inFileMounts(source: ParsedSource): Map<string, InFileMount> {
  const mounts = new Map<string, InFileMount>();
  eachNamedMethodCall(source, (object, property, args) => {
    if (property === "register") {
      const router = identifierName(args[0]);
      if (router === undefined) return;
      mounts.set(router, { parent: object, mountPath: registerPrefix(args) });
    } else if (property === "use") {
      const mount = readMountCall(object, args);
      const router = identifierName(mount?.routerIdent);
      if (mount && router !== undefined) mounts.set(router, { parent: mount.parent, mountPath: mount.mountPath });
    }
  });
  return mounts;
}

/**
 * Follows a chain of mounts from `start` to each parent, outermost path
 * first; a name or file met again ends the chain, so mutual mounts end.
 */
function chainPrefix(start: string, mountOf: (name: string) => { parent: string; mountPath: string } | undefined): string {
  const visited = new Set<string>();
  const paths: string[] = [];
  let current = start;
  for (;;) {
    const mount = mountOf(current);
    if (!mount || visited.has(current)) break;
    visited.add(current);
    if (mount.mountPath !== "") paths.unshift(mount.mountPath);
    current = mount.parent;
  }
  return paths.length === 0 ? "" : joinRoutePath(paths.join(""));
}

export function inFileMountPrefix(mounts: ReadonlyMap<string, InFileMount>, receiver: string): string {
  return chainPrefix(receiver, (name) => mounts.get(name));
}

export function fileMountsOf(source: ParsedSource, path: string, imports: ReadonlyMap<string, string>): FileMount[] {
  const mounts: FileMount[] = [];
  eachNamedMethodCall(source, (object, property, args) => {
    if (property === "register") {
      const first = args[0];
      if (!first || first.type === "SpreadElement") return;
      const mountPath = registerPrefix(args);
      const target = identifierName(first) === undefined ? undefined : imports.get(identifierName(first)!);
      if (target !== undefined) mounts.push({ targetFile: target, parentFile: path, mountPath });
    } else if (property === "use") {
      const mount = readMountCall(object, args);
      const router = identifierName(mount?.routerIdent);
      const target = router === undefined ? undefined : imports.get(router);
      if (mount && target !== undefined) mounts.push({ targetFile: target, parentFile: path, mountPath: mount.mountPath });
    }
  });
  return mounts;
}

export function defaultExportSource(source: ParsedSource, _path: string, files: ProjectFiles, imports: ReadonlyMap<string, string>): string | undefined {
  for (const statement of source.ast.program.body) {
    if (statement.type === "ExportDefaultDeclaration" && statement.declaration.type === "Identifier") {
      return imports.get(statement.declaration.name);
    }
    if (statement.type === "ExportNamedDeclaration" && statement.source && !statement.declaration) {
      const reexportsDefault = statement.specifiers.some((specifier) => {
        const exported = specifier.exported;
        return (exported.type === "Identifier" ? exported.name : exported.value) === "default";
      });
      if (reexportsDefault) return resolveMountModule(statement.source.value, source.filePath, files);
    }
  }
  return undefined;
}

export function propagateMountsThroughReexports(fileMounts: FileMountMap, reexports: ReadonlyMap<string, string>): void {
  const finalSources = new Map<string, string>();
  for (const file of reexports.keys()) {
    const visited = new Set<string>();
    let current = file;
    while (reexports.has(current) && !visited.has(current)) {
      visited.add(current);
      current = reexports.get(current)!;
    }
    finalSources.set(file, current);
  }
  for (const [file, finalSource] of finalSources) {
    const mount = fileMounts.get(file);
    if (mount && !fileMounts.has(finalSource)) fileMounts.set(finalSource, { ...mount });
  }
}

export function fileMountPrefix(fileMounts: FileMountMap, file: string): string {
  return chainPrefix(file, (name) => {
    const mount = fileMounts.get(name);
    return mount && { parent: mount.parentFile, mountPath: mount.mountPath };
  });
}

export const toForwardSlashes = (path: string) => path.replaceAll("\\", "/");

async function readAndParse(fs: ScanFs, entry: SourceFileEntry): Promise<ParsedSource | undefined> {
  let text: string;
  try {
    text = await fs.readFile(entry.absolutePath);
  } catch {
    return undefined;
  }
  return parseSourceCached(text, toForwardSlashes(entry.relativePath));
}

export async function buildFileMountPrefixes(fs: ScanFs, entries: readonly SourceFileEntry[]): Promise<Map<string, string>> {
  const files: ProjectFiles = new Set(entries.map((entry) => toForwardSlashes(entry.relativePath)));
  const fileMounts: FileMountMap = new Map();
  const reexports = new Map<string, string>();
  for (const entry of entries) {
    const source = await readAndParse(fs, entry);
    if (!source) continue;
    for (const mount of fileMountsOf(source, source.filePath, mountImportMap(source, source.filePath, files))) {
      if (!fileMounts.has(mount.targetFile)) fileMounts.set(mount.targetFile, { parentFile: mount.parentFile, mountPath: mount.mountPath });
    }
  }
  for (const entry of entries) {
    const source = await readAndParse(fs, entry);
    if (!source) continue;
    const from = defaultExportSource(source, source.filePath, files, mountImportMap(source, source.filePath, files));
    if (from !== undefined && from !== source.filePath) reexports.set(source.filePath, from);
  }
  propagateMountsThroughReexports(fileMounts, reexports);
  const prefixes = new Map<string, string>();
  for (const file of files) {
    const prefix = fileMountPrefix(fileMounts, file);
    if (prefix !== "") prefixes.set(file, prefix);
  }
  return prefixes;
}
