import type { PackageJson, ScanFs } from "../../core";
import { packageDependencies } from "../../core";
import { normalizeModulePath } from "../analysis";
import type { ProjectFiles } from "../parse";

/** What an import specifier names: a project file, a package, or nothing the scan can read. */
export type ModuleTarget = { file: string } | { package: string } | undefined;

/** The module-resolution settings of a tsconfig.json or jsconfig.json: `paths` patterns, tried in order, and `baseUrl`. */
export interface PathAliases {
  /** Project-relative folder that `paths` targets and bare specifiers are resolved against; empty for the project root. */
  baseUrl?: string;
  paths: Array<{ pattern: string; targets: string[] }>;
}

const SCRIPT_SUFFIXES = [".ts", ".tsx", ".js", ".jsx", ".mjs", ".cjs", ".mts", ".cts"];
// An ESM TypeScript source imports its siblings by the compiled name (./users.js for users.ts).
const COMPILED_TO_SOURCE: ReadonlyArray<readonly [string, string[]]> = [
  [".js", [".ts", ".tsx"]],
  [".jsx", [".tsx"]],
  [".mjs", [".mts"]],
  [".cjs", [".cts"]],
];

const NODE_BUILTINS = new Set([
  "assert", "buffer", "child_process", "cluster", "crypto", "dgram", "dns", "events", "fs", "http", "http2", "https", "net", "os", "path",
  "perf_hooks", "process", "querystring", "readline", "stream", "string_decoder", "timers", "tls", "tty", "url", "util", "v8", "vm", "worker_threads", "zlib",
]);

function packageName(specifier: string): string {
  const parts = specifier.split("/");
  return specifier.startsWith("@") && parts.length > 1 ? `${parts[0]}/${parts[1]}` : parts[0];
}

/** The project file a path stem stands for: the file itself, with a script extension, or its folder's index. */
export function fileForStem(stem: string, files: ProjectFiles): string | undefined {
  if (files.has(stem)) return stem;
  for (const [compiled, sources] of COMPILED_TO_SOURCE) {
    if (!stem.endsWith(compiled)) continue;
    const base = stem.slice(0, -compiled.length);
    for (const source of sources) if (files.has(base + source)) return base + source;
  }
  for (const suffix of SCRIPT_SUFFIXES) if (files.has(stem + suffix)) return stem + suffix;
  for (const suffix of SCRIPT_SUFFIXES) if (files.has(`${stem}/index${suffix}`)) return `${stem}/index${suffix}`;
  return undefined;
}

const joinProjectPath = (...parts: string[]) => normalizeModulePath(parts.filter((part) => part !== "").join("/"));

/**
 * Resolves import specifiers the way the project's own tools would: relative
 * paths, the `paths` and `baseUrl` of its tsconfig.json, and, without such a
 * setting, the common aliases "@/" and "~/" and bare names that are no
 * dependency, looked for under src/ and the root.
 */
export class ModuleResolver {
  private readonly dependencies: Record<string, unknown>;

  constructor(
    private readonly files: ProjectFiles,
    private readonly aliases: PathAliases | undefined,
    manifest: PackageJson | undefined,
  ) {
    this.dependencies = manifest ? packageDependencies(manifest) : Object.create(null);
  }

  resolve(specifier: string, importer: string): ModuleTarget {
    if (specifier.startsWith("node:")) return { package: specifier.slice(5) };
    if (specifier.startsWith(".") || specifier.startsWith("/")) {
      const slash = importer.lastIndexOf("/");
      const file = fileForStem(joinProjectPath(slash === -1 ? "" : importer.slice(0, slash), specifier), this.files);
      return file === undefined ? undefined : { file };
    }
    const aliased = this.viaAliases(specifier);
    if (aliased !== undefined) return { file: aliased };
    const name = packageName(specifier);
    if (Object.hasOwn(this.dependencies, name) || NODE_BUILTINS.has(name)) return { package: name };
    for (const root of this.guessedRoots(specifier)) {
      const file = fileForStem(root, this.files);
      if (file !== undefined) return { file };
    }
    const named = this.viaUniqueSuffix(specifier);
    if (named !== undefined) return { file: named };
    return { package: name };
  }

  /**
   * Without path settings, an alias such as "@config/app.routes" or
   * "#libs/db" names the one project file whose path ends with it (its sigil
   * dropped) or with what follows its first segment; none when no file or
   * several do.
   */
  private viaUniqueSuffix(specifier: string): string | undefined {
    if (this.aliases || !/^[@~#]/.test(specifier)) return undefined;
    const slash = specifier.indexOf("/");
    if (slash === -1 || slash === specifier.length - 1) return undefined;
    let suffixes = this.suffixIndex;
    if (!suffixes) {
      suffixes = new Map();
      for (const file of this.files) {
        const stem = file.replace(/\.[cm]?[jt]sx?$/, "");
        if (stem === file) continue;
        for (const key of stem.endsWith("/index") ? [stem, stem.slice(0, -6)] : [stem]) {
          for (let cut = key.indexOf("/"); cut !== -1; cut = key.indexOf("/", cut + 1)) {
            const suffix = key.slice(cut + 1);
            suffixes.set(suffix, suffixes.has(suffix) && suffixes.get(suffix) !== file ? null : file);
          }
          suffixes.set(key, suffixes.has(key) && suffixes.get(key) !== file ? null : file);
        }
      }
      this.suffixIndex = suffixes;
    }
    // The alias's own name is most often its folder's ("@dtos/x" for dtos/x); else the rest alone.
    const rest = normalizeModulePath(specifier.slice(slash + 1));
    return suffixes.get(`${specifier.slice(1, slash)}/${rest}`) ?? suffixes.get(rest) ?? undefined;
  }

  private suffixIndex: Map<string, string | null> | undefined;

  private viaAliases(specifier: string): string | undefined {
    const aliases = this.aliases;
    if (!aliases) return undefined;
    const base = aliases.baseUrl ?? "";
    for (const { pattern, targets } of aliases.paths) {
      const star = pattern.indexOf("*");
      let captured: string | undefined;
      if (star === -1) captured = specifier === pattern ? "" : undefined;
      else if (specifier.startsWith(pattern.slice(0, star)) && specifier.endsWith(pattern.slice(star + 1)) && specifier.length >= pattern.length - 1) {
        captured = specifier.slice(star, specifier.length - (pattern.length - star - 1));
      }
      if (captured === undefined) continue;
      for (const target of targets) {
        const file = fileForStem(joinProjectPath(target.replace("*", captured)), this.files);
        if (file !== undefined) return file;
      }
    }
    if (aliases.baseUrl !== undefined) return fileForStem(joinProjectPath(base, specifier), this.files);
    return undefined;
  }

  private guessedRoots(specifier: string): string[] {
    // Settings said how to resolve; no guessing beyond them.
    if (this.aliases) return [];
    const aliased = /^[@~]\//.exec(specifier);
    const rest = aliased ? specifier.slice(2) : specifier;
    return [joinProjectPath("src", rest), joinProjectPath(rest)];
  }
}

/** Whether a relative path, its ".." segments applied in turn, never leaves the folder it starts in. */
function staysInside(path: string): boolean {
  let depth = 0;
  for (const segment of path.split("/")) {
    if (segment === "..") depth--;
    else if (segment !== "" && segment !== ".") depth++;
    if (depth < 0) return false;
  }
  return true;
}

/** JSON with comments and trailing commas, as tsconfig.json is written. */
export function parseJsonc(text: string): unknown {
  let out = "";
  let index = 0;
  while (index < text.length) {
    const char = text[index];
    if (char === '"') {
      const start = index++;
      while (index < text.length && text[index] !== '"') index += text[index] === "\\" ? 2 : 1;
      out += text.slice(start, ++index);
    } else if (char === "/" && text[index + 1] === "/") {
      while (index < text.length && text[index] !== "\n") index++;
    } else if (char === "/" && text[index + 1] === "*") {
      const end = text.indexOf("*/", index + 2);
      index = end === -1 ? text.length : end + 2;
    } else {
      out += char;
      index++;
    }
  }
  return JSON.parse(out.replace(/,(\s*[}\]])/g, "$1"));
}

const isRecord = (value: unknown): value is Record<string, unknown> => typeof value === "object" && value !== null && !Array.isArray(value);

/**
 * The path settings of the project's tsconfig.json (or jsconfig.json),
 * following a relative `extends` chain; none when neither file sets them.
 * Only files inside the project folder are read.
 */
export async function readPathAliases(fs: ScanFs, projectPath: string): Promise<PathAliases | undefined> {
  for (const name of ["tsconfig.json", "jsconfig.json"]) {
    const found = await readConfigChain(fs, projectPath, name);
    if (found) return found;
  }
  return undefined;
}

async function readConfigChain(fs: ScanFs, projectPath: string, first: string): Promise<PathAliases | undefined> {
  let baseUrl: string | undefined;
  let paths: PathAliases["paths"] | undefined;
  const seen = new Set<string>();
  let current: string | undefined = first;
  while (current !== undefined && !seen.has(current) && seen.size < 5) {
    seen.add(current);
    let config: unknown;
    try {
      config = parseJsonc(await fs.readFile(await fs.join(projectPath, current)));
    } catch {
      break;
    }
    if (!isRecord(config)) break;
    const folder: string = current.includes("/") ? current.slice(0, current.lastIndexOf("/")) : "";
    const options = isRecord(config.compilerOptions) ? config.compilerOptions : {};
    if (baseUrl === undefined && typeof options.baseUrl === "string") baseUrl = joinProjectPath(folder, options.baseUrl);
    if (paths === undefined && isRecord(options.paths)) {
      const base = typeof options.baseUrl === "string" ? joinProjectPath(folder, options.baseUrl) : folder;
      paths = Object.entries(options.paths).map(([pattern, targets]) => ({
        pattern,
        targets: (Array.isArray(targets) ? targets : []).filter((target): target is string => typeof target === "string").map((target) => joinProjectPath(base, target)),
      }));
    }
    const parent: unknown = config.extends;
    const next: string | undefined = typeof parent === "string" && parent.startsWith(".") ? `${folder}/${parent.endsWith(".json") ? parent : `${parent}.json`}` : undefined;
    // A settings file outside the project folder is not read.
    current = next !== undefined && staysInside(next) ? joinProjectPath(next) : undefined;
  }
  if (baseUrl === undefined && paths === undefined) return undefined;
  // `paths` targets were made project-relative above; `baseUrl` stays the base of bare names.
  return { baseUrl, paths: paths ?? [] };
}
