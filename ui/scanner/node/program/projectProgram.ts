import type { PackageJson, ScanContext, SourceFileEntry } from "../../core";
import { collectSourceFiles } from "../../core";
import { toForwardSlashes } from "../analysis";
import type { ParsedFiles, ParsedSource, ProjectFiles } from "../parse";
import { parseSourceCached } from "../parse";
import { Program } from "./interpreter";
import type { ProgramFiles } from "./interpreter";
import { ModuleResolver, readPathAliases } from "./resolve";

/** Parsed files of a project, parsed when first asked for: a lookup over "every parsed file" sees those parsed so far. */
export class LazyParsedFiles extends Map<string, ParsedSource> {
  private readonly tried = new Set<string>();

  constructor(
    private readonly parseFile: (path: string) => ParsedSource | undefined,
    private readonly texts: ReadonlyMap<string, string> = new Map(),
  ) {
    super();
  }

  /** The files whose text holds a name, in the scan's order, parsed: where a declaration of that name can be. */
  *mentioning(name: string): Iterable<ParsedSource> {
    for (const [path, text] of this.texts) {
      if (!text.includes(name)) continue;
      const parsed = this.get(path);
      if (parsed) yield parsed;
    }
  }

  override get(path: string): ParsedSource | undefined {
    const known = super.get(path);
    if (known || this.tried.has(path)) return known;
    this.tried.add(path);
    const parsed = this.parseFile(path);
    if (parsed) this.set(path, parsed);
    return parsed;
  }
}

/** A project's files read once, parsed on demand, with its module resolution, for the analyses of one framework scan. */
export interface ProjectSources {
  entries: SourceFileEntry[];
  /** Project-relative path (forward slashes) to text, for every listed file that could be read. */
  texts: Map<string, string>;
  files: ProjectFiles;
  order: Map<string, number>;
  parsed: ParsedFiles;
  resolver: ModuleResolver;
  manifest: PackageJson | undefined;
  program: Program;
}

/**
 * Lists, reads and prepares a project's script files. Every file is read (in
 * batches where the file access offers them), but a file is parsed only when
 * an analysis needs it.
 */
export async function loadProjectSources(context: ScanContext): Promise<ProjectSources> {
  const { fs, projectPath } = context;
  const options = context.options;
  const entries = await collectSourceFiles(fs, projectPath, {
    maxFiles: options?.maxFiles,
    includePatterns: options?.includePatterns,
    excludePatterns: options?.excludePatterns,
    onNotice: context.warn,
    preload: true,
  });
  const texts = new Map<string, string>();
  const reads = await Promise.all(entries.map((entry) => fs.readFile(entry.absolutePath).catch(() => undefined)));
  entries.forEach((entry, index) => {
    const text = reads[index];
    if (text !== undefined) texts.set(toForwardSlashes(entry.relativePath), text);
  });
  const files: ProjectFiles = new Set(entries.map((entry) => toForwardSlashes(entry.relativePath)));
  const order = new Map([...files].map((path, index) => [path, index]));
  const parsed = new LazyParsedFiles((path) => {
    const text = texts.get(path);
    return text === undefined ? undefined : parseSourceCached(text, path);
  }, texts);
  const resolver = new ModuleResolver(files, await readPathAliases(fs, projectPath).catch(() => undefined), context.packageJson);
  // Folder listings for @fastify/autoload, in walk order (the files are ranked by route score).
  const walkOrder = [...files];
  const programFiles: ProgramFiles = {
    parse: (path) => parsed.get(path),
    resolve: (specifier, importer) => resolver.resolve(specifier, importer),
    filesBelow: (folder) => walkOrder.filter((path) => (folder === "" ? true : path.startsWith(`${folder}/`))),
  };
  return { entries, texts, files, order, parsed, resolver, manifest: context.packageJson, program: new Program(programFiles) };
}

/** Files the package manifest names as the program's start (`main`, and files given to its scripts), in that order. */
export function manifestEntryFiles(manifest: PackageJson | undefined, files: ProjectFiles): string[] {
  if (!manifest) return [];
  const named: string[] = [];
  const main = manifest.main;
  if (typeof main === "string") named.push(main);
  const scripts = manifest.scripts;
  if (typeof scripts === "object" && scripts !== null) {
    for (const script of Object.values(scripts)) {
      if (typeof script !== "string") continue;
      for (const word of script.split(/\s+/)) if (/\.(m|c)?[jt]sx?$/.test(word)) named.push(word);
    }
  }
  const found: string[] = [];
  for (const name of named) {
    const path = name.replace(/^\.\//, "");
    if (files.has(path) && !found.includes(path)) found.push(path);
  }
  return found;
}
