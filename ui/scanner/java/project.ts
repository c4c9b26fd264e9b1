// What a Java project's build files and configuration say: build system,
// dependencies, Spring Boot version, servlet paths, source roots and entry
// classes; and the walk that lists its Java sources, likeliest first.
import { collectRankedFiles, extensionOf, walkFolders } from "../core";
import type { ScanDirEntry, ScanFs } from "../core";
import type { ServletPathValues } from "./config";
import { parseApplicationProperties, parseApplicationYaml } from "./config";

export interface JavaProjectInfo {
  buildSystem: "maven" | "gradle" | "unknown";
  dependencies: Record<string, string>;
  springBootVersion?: string;
  contextPath?: string;
  servletPath?: string;
  entryClasses: string[];
  sourceRoots: string[];
  /** The context and servlet paths of each module of a multi-module project that has its own. */
  modules?: JavaModulePaths[];
  warnings: string[];
}

export interface JavaModulePaths extends ServletPathValues {
  /** The module's folder relative to the project, "/" separated ("" for the project itself). */
  folder: string;
}

export interface JavaSourceFile {
  absolutePath: string;
  relativePath: string;
  priority: number;
  isMainSource: boolean;
}

export interface JavaFileOptions {
  maxFiles?: number;
  preferMainSources?: boolean;
  includePatterns?: string[];
  excludePatterns?: string[];
  /** Told when the walk's bounds leave files out. */
  onNotice?: (message: string) => void;
  /** Whether the files are announced to the file access as the walk finds them (see `collectRankedFiles`). */
  preload?: boolean;
}

export const JAVA_BUILD_FILES: readonly string[] = ["pom.xml", "build.gradle", "build.gradle.kts", "settings.gradle", "settings.gradle.kts"];
export const JAVA_IGNORED_DIRS: ReadonlySet<string> = new Set([
  "node_modules", ".git", "dist", "build", "target", ".gradle", ".idea", ".vscode", "out", "bin", "coverage", ".turbo", ".cache", "vendor", "__pycache__",
]);
export const JAVA_DIR_HINTS: readonly string[] = ["controller", "controllers", "resource", "resources", "api", "apis", "web", "rest", "endpoint", "endpoints"];
export const SPRING_DEPENDENCY_NAMES: readonly string[] = [
  "spring-boot-starter-web", "spring-boot-starter-webflux", "spring-boot-starter", "spring-web", "spring-webmvc", "spring-webflux",
];

export const NO_DEPENDENCIES_WARNING = "No Maven/Gradle dependencies parsed from project manifests.";

// Unreadable paths count as absent: no listing, read or test failure leaves this module.
const exists = (fs: ScanFs, path: string) => fs.exists(path).catch(() => false);
const readText = (fs: ScanFs, path: string) => fs.readFile(path).catch(() => undefined);
const listing = (fs: ScanFs, path: string): Promise<ScanDirEntry[] | undefined> => fs.readDir(path).catch(() => undefined);

// Checked together: a batching file access asks the host once for all of them.
async function existsAny(fs: ScanFs, folder: string, names: readonly string[]): Promise<boolean> {
  const found = await Promise.all(names.map(async (name) => exists(fs, await fs.join(folder, name))));
  return found.includes(true);
}

const MODULE_SKIPPED = new Set(["target", "build", ".git", ".gradle", "node_modules"]);

/** Whether the project is written in Java: a build file at the root or in a direct subfolder, or src/main/java. */
export async function detectJavaLanguage(fs: ScanFs, root: string): Promise<boolean> {
  const [atRoot, entries] = await Promise.all([existsAny(fs, root, JAVA_BUILD_FILES), listing(fs, root)]);
  if (atRoot) return true;
  const modules = (entries ?? []).filter((entry) => entry.isDirectory && !MODULE_SKIPPED.has(entry.name) && entry.name !== "src");
  const found = await Promise.all([
    ...modules.map(async (entry) => existsAny(fs, await fs.join(root, entry.name), ["pom.xml", "build.gradle", "build.gradle.kts"])),
    (async () => exists(fs, await fs.join(root, "src", "main", "java")))(),
  ]);
  return found.includes(true);
}

export async function detectJavaBuildSystem(fs: ScanFs, root: string): Promise<JavaProjectInfo["buildSystem"]> {
  if (await exists(fs, await fs.join(root, "pom.xml"))) return "maven";
  if (await existsAny(fs, root, ["build.gradle", "build.gradle.kts"])) return "gradle";
  return "unknown";
}

type Dependencies = Map<string, string>;

function firstElement(text: string, tag: string): string | undefined {
  // As `<tag>\s*([^<]+)\s*<\/tag>` with the capture trimmed: the text between the tags, when not empty.
  const open = `<${tag}>`;
  const close = `</${tag}>`;
  for (let start = text.indexOf(open); start !== -1; start = text.indexOf(open, start + 1)) {
    const from = start + open.length;
    const stop = text.indexOf("<", from);
    if (stop === -1) return undefined;
    if (stop > from && text.startsWith(close, stop)) return text.slice(from, stop).trim();
  }
  return undefined;
}

/**
 * The blocks `<tag>([\s\S]*?)<\/tag>` matches, in order. Found with plain
 * searches: the lazy pattern searches to the end again from every opening
 * tag that has no closing one.
 */
function elementBlocks(text: string, tag: string): string[] {
  const open = `<${tag}>`;
  const close = `</${tag}>`;
  const blocks: string[] = [];
  for (let start = text.indexOf(open); start !== -1; ) {
    const end = text.indexOf(close, start + open.length);
    if (end === -1) break;
    blocks.push(text.slice(start + open.length, end));
    start = text.indexOf(open, end + close.length);
  }
  return blocks;
}

function setCoordinate(map: Dependencies, group: string | undefined, artifact: string, version: string): void {
  map.set(group ? `${group}:${artifact}` : artifact, version);
  map.set(artifact, version);
}

/** Dependencies of a POM, by patterns: comments are not removed, and every dependency block counts. */
export function parsePomDependencies(text: string): Dependencies {
  const map: Dependencies = new Map();
  const read = (block: string) => {
    const artifact = firstElement(block, "artifactId");
    if (artifact !== undefined) setCoordinate(map, firstElement(block, "groupId"), artifact, firstElement(block, "version") ?? "*");
  };
  const parent = elementBlocks(text, "parent")[0];
  if (parent !== undefined) read(parent);
  for (const block of elementBlocks(text, "dependency")) read(block);
  return map;
}

export function parseGradleDependencies(text: string): Dependencies {
  const map: Dependencies = new Map();
  const plugin = /id\s*(?:\(\s*)?['"]org\.springframework\.boot['"]\s*(?:\)\s*)?version\s+['"]([^'"]+)['"]/.exec(text);
  if (plugin) {
    map.set("org.springframework.boot:spring-boot", plugin[1]);
    map.set("spring-boot", plugin[1]);
  }
  for (const match of text.matchAll(/(?:implementation|api|compileOnly|runtimeOnly|testImplementation|compile)\s*(?:\(\s*)?['"]([^'"]+)['"]/g)) {
    const coordinate = match[1].trim();
    const parts = coordinate.split(":");
    if (parts.length >= 2) setCoordinate(map, parts[0], parts[1], parts[2] ?? "*");
    else if (coordinate !== "") map.set(coordinate, "*");
  }
  return map;
}

const MAX_MODULE_DEPTH = 4;

/** Texts of many files, read together (a batching file access asks the host once); an unreadable one is undefined. */
const readTexts = (fs: ScanFs, paths: readonly string[]) => Promise.all(paths.map((path) => readText(fs, path)));

export async function readJavaDependencies(fs: ScanFs, root: string, buildSystem: JavaProjectInfo["buildSystem"]): Promise<Dependencies> {
  const merged: Dependencies = new Map();
  const wanted = new Set<string>();
  if (buildSystem === "maven" || buildSystem === "unknown") wanted.add("pom.xml");
  if (buildSystem === "gradle" || buildSystem === "unknown") ["build.gradle", "build.gradle.kts"].forEach((name) => wanted.add(name));
  // The modules' build files one to four levels down, in walk order; the root's own are read first.
  const moduleFiles = await walkFolders(fs, root, {
    maxDepth: MAX_MODULE_DEPTH,
    skip: (name) => MODULE_SKIPPED.has(name),
    file: (name, path) => (wanted.has(name) ? { name, path } : undefined),
  });
  const rootFiles = await Promise.all([...wanted].map(async (name) => ({ name, path: await fs.join(root, name) })));
  const nested = moduleFiles.filter((file) => !rootFiles.some((rootFile) => rootFile.path === file.path));
  // Maven's files are merged before Gradle's, as the two passes would.
  const ordered = [...rootFiles.filter((file) => file.name === "pom.xml"), ...nested.filter((file) => file.name === "pom.xml"), ...rootFiles.filter((file) => file.name !== "pom.xml"), ...nested.filter((file) => file.name !== "pom.xml")];
  const texts = await readTexts(fs, ordered.map((file) => file.path));
  ordered.forEach((file, index) => {
    const text = texts[index];
    if (text === undefined) return;
    for (const [key, version] of (file.name === "pom.xml" ? parsePomDependencies : parseGradleDependencies)(text)) merged.set(key, version);
  });
  return merged;
}

export function findSpringBootVersion(dependencies: Record<string, string>): string | undefined {
  for (const [key, version] of Object.entries(dependencies)) {
    const names = key.includes("spring-boot-starter-parent") || key === "org.springframework.boot:spring-boot" || key === "spring-boot";
    if (names && version !== "" && version !== "*") return version;
  }
  return undefined;
}

export function hasSpringDependency(dependencies: Record<string, string>): boolean {
  return Object.keys(dependencies).some((key) => {
    const lower = key.toLowerCase();
    return SPRING_DEPENDENCY_NAMES.some((name) => lower.includes(name)) || lower.includes("springframework.boot") || lower.includes("spring-boot");
  });
}

const CONFIG_SKIPPED = new Set(["target", "build", ".git", ".gradle", "src"]);

export async function readServletPaths(fs: ScanFs, root: string): Promise<ServletPathValues> {
  const candidates: string[] = [];
  for (const name of ["application.yml", "application.yaml", "application.properties"]) candidates.push(await fs.join(root, "src", "main", "resources", name));
  for (const name of ["application.yml", "application.yaml", "application.properties"]) candidates.push(await fs.join(root, name));
  for (const entry of (await listing(fs, root)) ?? []) {
    if (!entry.isDirectory || CONFIG_SKIPPED.has(entry.name)) continue;
    for (const name of ["application.yml", "application.properties"]) candidates.push(await fs.join(root, entry.name, "src", "main", "resources", name));
  }
  return firstServletPaths(candidates, await readTexts(fs, candidates));
}

/** The context and servlet paths of the first candidate files that give them, in order. */
function firstServletPaths(candidates: readonly string[], texts: readonly (string | undefined)[]): ServletPathValues {
  const held: ServletPathValues = {};
  for (const [index, path] of candidates.entries()) {
    const text = texts[index];
    if (text === undefined) continue;
    const values = path.endsWith(".properties") ? parseApplicationProperties(text) : parseApplicationYaml(text);
    held.contextPath ??= values.contextPath;
    held.servletPath ??= values.servletPath;
    // A file that leaves either path non-empty ends the search for both.
    if (held.contextPath || held.servletPath) break;
  }
  return held;
}

const toSlashes = (path: string) => path.replaceAll("\\", "/");

export async function findJavaSourceRoots(fs: ScanFs, root: string): Promise<string[]> {
  // A source root is recorded, not entered; listings go side by side, and the roots keep walk order.
  const roots = await walkFolders<string>(fs, root, {
    maxDepth: 10,
    skip: (name) => JAVA_IGNORED_DIRS.has(name) || name.startsWith("."),
    file: () => undefined,
    directory: (_name, path) => (toSlashes(path).endsWith("/src/main/java") ? path : undefined),
  });
  if (roots.length === 0) {
    const conventional = await fs.join(root, "src", "main", "java");
    if (await exists(fs, conventional)) roots.push(conventional);
  }
  return roots;
}

const ENTRY_SKIPPED = new Set(["target", "build", ".git", "test"]);
const MAX_ENTRY_CLASSES = 20;

export async function findEntryClasses(fs: ScanFs, root: string, sourceRoots: readonly string[]): Promise<string[]> {
  const names: string[] = [];
  for (const searchRoot of sourceRoots.length > 0 ? sourceRoots : [root]) {
    if (names.length >= MAX_ENTRY_CLASSES) break;
    const files = await walkFolders(fs, searchRoot, {
      maxDepth: 12,
      skip: (name) => ENTRY_SKIPPED.has(name),
      file: (name, path) => (name.endsWith(".java") ? path : undefined),
    });
    // Read together: the scan reads the same files again, from the file access's own store.
    const texts = await readTexts(fs, files);
    for (const text of texts) {
      if (names.length >= MAX_ENTRY_CLASSES) break;
      if (text === undefined || !text.includes("@SpringBootApplication")) continue;
      const name = /(?:public\s+)?(?:final\s+)?class\s+(\w+)/.exec(text)?.[1];
      if (name !== undefined) names.push(name);
    }
  }
  return names;
}

const CONFIG_NAMES = /^(?:application|bootstrap)(?:-[\w-]+)?\.(?:ya?ml|properties)$/;
const BUILD_FILES = new Set(["pom.xml", "build.gradle", "build.gradle.kts"]);

/**
 * The context and servlet paths of each module of a project with more than
 * one: the module's own configuration files, else the file a config server
 * keeps for it under its application name (spring.application.name, else
 * the artifactId of its POM, else its folder's name), such as
 * shared/account-service.yml.
 */
export async function findModuleServletPaths(fs: ScanFs, root: string): Promise<JavaModulePaths[]> {
  const found = await walkFolders(fs, root, {
    maxDepth: 8,
    skip: (name, path) => JAVA_IGNORED_DIRS.has(name) || name.startsWith(".") || toSlashes(path).includes("/src/test/"),
    file: (name, path) => (BUILD_FILES.has(name) || /\.(?:ya?ml|properties)$/.test(name) ? { name, relative: toSlashes(fs.relative(root, path)), path } : undefined),
  });
  const folderOf = (relative: string) => (relative.includes("/") ? relative.slice(0, relative.lastIndexOf("/")) : "");
  const modules = [...new Set(found.filter((file) => BUILD_FILES.has(file.name)).map((file) => folderOf(file.relative)))].filter((folder) => folder !== "");
  if (modules.length === 0) return [];
  const configFiles = found.filter((file) => !BUILD_FILES.has(file.name));
  const texts = await readTexts(fs, found.map((file) => file.path));
  const textOf = new Map(found.map((file, index) => [file.relative, texts[index]]));
  const valuesOf = (file: { name: string; relative: string }): ServletPathValues => {
    const text = textOf.get(file.relative);
    if (text === undefined) return {};
    return file.name.endsWith(".properties") ? parseApplicationProperties(text) : parseApplicationYaml(text);
  };
  const result: JavaModulePaths[] = [];
  for (const folder of modules) {
    const own = configFiles.filter((file) => file.relative.startsWith(`${folder}/src/main/resources/`) && CONFIG_NAMES.test(file.name));
    let values = firstValues(own.map(valuesOf));
    if (!values) {
      const name = applicationName(own.map((file) => textOf.get(file.relative)), textOf.get(`${folder}/pom.xml`), folder);
      const served = configFiles.filter((file) => file.name.replace(/\.(?:ya?ml|properties)$/, "") === name && !file.relative.startsWith(`${folder}/`));
      values = firstValues(served.map(valuesOf));
    }
    if (values) result.push({ folder, ...values });
  }
  return result;
}

const firstValues = (candidates: ServletPathValues[]) => candidates.find((values) => values.contextPath || values.servletPath);

/** A POM without its first parent block (whose artifactId names the parent, not the module). */
function withoutParentBlock(pom: string): string {
  const start = pom.indexOf("<parent>");
  const end = start === -1 ? -1 : pom.indexOf("</parent>", start);
  return end === -1 ? pom : pom.slice(0, start) + pom.slice(end + "</parent>".length);
}

function applicationName(configTexts: (string | undefined)[], pom: string | undefined, folder: string): string {
  for (const text of configTexts) {
    if (text === undefined) continue;
    const named = /spring\.application\.name\s*[=:]\s*["']?([\w.-]+)/.exec(text) ?? /application:\s*\n[ \t]+name:\s*["']?([\w.-]+)/.exec(text);
    if (named) return named[1];
  }
  // The module's own artifactId, outside its parent block.
  const artifact = pom === undefined ? undefined : withoutParentBlock(pom).match(/<artifactId>\s*([^<\s]+)\s*<\/artifactId>/)?.[1];
  return artifact ?? folder.slice(folder.lastIndexOf("/") + 1);
}

export async function detectJavaProject(fs: ScanFs, root: string): Promise<JavaProjectInfo> {
  const buildSystem = await detectJavaBuildSystem(fs, root);
  const dependencies = Object.fromEntries(await readJavaDependencies(fs, root, buildSystem));
  const warnings = Object.keys(dependencies).length === 0 ? [NO_DEPENDENCIES_WARNING] : [];
  const springBootVersion = findSpringBootVersion(dependencies);
  const paths = await readServletPaths(fs, root);
  const sourceRoots = await findJavaSourceRoots(fs, root);
  const [entryClasses, modules] = await Promise.all([findEntryClasses(fs, root, sourceRoots), findModuleServletPaths(fs, root)]);
  const info: JavaProjectInfo = { buildSystem, dependencies, entryClasses, sourceRoots, warnings };
  if (modules.length > 0) info.modules = modules;
  if (springBootVersion !== undefined) info.springBootVersion = springBootVersion;
  if (paths.contextPath !== undefined) info.contextPath = paths.contextPath;
  if (paths.servletPath !== undefined) info.servletPath = paths.servletPath;
  return info;
}

// ---- Java sources

export function isMainJavaSource(relativePath: string): boolean {
  return relativePath.startsWith("src/main/java/") || relativePath.includes("/src/main/java/");
}

export function scoreJavaFile(relativePath: string): number {
  const path = relativePath.toLowerCase();
  const name = path.slice(path.lastIndexOf("/") + 1);
  let score = isMainJavaSource(relativePath) ? 40 : 0;
  if (name.includes("controller") || name.includes("resource")) score += 30;
  if (name.includes("application") && name.endsWith(".java")) score += 20;
  if (name.includes("dto") || name.includes("request") || name.includes("payload")) score += 12;
  for (const word of JAVA_DIR_HINTS) if (path.includes(`/${word}/`) || path.includes(`/${word}s/`)) score += 10;
  if (path.includes("/dto/") || path.includes("/model/") || path.includes("/request/")) score += 8;
  return score;
}

const DEFAULT_MAX_JAVA_FILES = 5000;
const MAX_JAVA_DEPTH = 18;

/** The project's Java files, cut at the limit in walk order, then ranked by priority. */
export async function collectJavaFiles(fs: ScanFs, root: string, options: JavaFileOptions = {}): Promise<JavaSourceFile[]> {
  const skipTests = options.preferMainSources !== false;
  const include = options.includePatterns ?? [];
  const exclude = options.excludePatterns ?? [];
  return collectRankedFiles(fs, root, {
    maxFiles: options.maxFiles ?? DEFAULT_MAX_JAVA_FILES,
    maxDepth: MAX_JAVA_DEPTH,
    onNotice: options.onNotice,
    preload: options.preload,
    skip: (name, path) =>
      JAVA_IGNORED_DIRS.has(name) || (name.startsWith(".") && name !== ".") || exclude.some((pattern) => path.includes(pattern)) || (skipTests && toSlashes(path).includes("/src/test/")),
    file(name, path) {
      if (extensionOf(name) !== ".java") return undefined;
      if (include.length > 0 && !include.some((pattern) => path.includes(pattern))) return undefined;
      const relativePath = toSlashes(fs.relative(root, path));
      return { absolutePath: path, relativePath, priority: scoreJavaFile(relativePath), isMainSource: isMainJavaSource(relativePath) };
    },
  });
}
