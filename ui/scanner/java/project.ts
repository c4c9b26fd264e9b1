// What a Java project's build files and configuration say: build system,
// dependencies, Spring Boot version, servlet paths, source roots and entry
// classes; and the walk that lists its Java sources, likeliest first.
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
  warnings: string[];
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

export async function readJavaDependencies(fs: ScanFs, root: string, buildSystem: JavaProjectInfo["buildSystem"]): Promise<Dependencies> {
  const merged: Dependencies = new Map();
  const readInto = async (path: string, parse: (text: string) => Dependencies) => {
    const text = await readText(fs, path);
    if (text !== undefined) for (const [key, version] of parse(text)) merged.set(key, version);
  };
  const walkModules = async (folder: string, depth: number, names: readonly string[], parse: (text: string) => Dependencies): Promise<void> => {
    if (depth > MAX_MODULE_DEPTH) return;
    for (const entry of (await listing(fs, folder)) ?? []) {
      if (!entry.isDirectory || MODULE_SKIPPED.has(entry.name)) continue;
      const module = await fs.join(folder, entry.name);
      for (const name of names) await readInto(await fs.join(module, name), parse);
      await walkModules(module, depth + 1, names, parse);
    }
  };
  if (buildSystem === "maven" || buildSystem === "unknown") {
    await readInto(await fs.join(root, "pom.xml"), parsePomDependencies);
    await walkModules(root, 1, ["pom.xml"], parsePomDependencies);
  }
  if (buildSystem === "gradle" || buildSystem === "unknown") {
    const gradleFiles = ["build.gradle", "build.gradle.kts"];
    for (const name of gradleFiles) await readInto(await fs.join(root, name), parseGradleDependencies);
    await walkModules(root, 1, gradleFiles, parseGradleDependencies);
  }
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
  const held: ServletPathValues = {};
  for (const path of candidates) {
    const text = await readText(fs, path);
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
  const roots: string[] = [];
  const walk = async (folder: string, depth: number): Promise<void> => {
    if (depth > 10) return;
    for (const entry of (await listing(fs, folder)) ?? []) {
      if (!entry.isDirectory || JAVA_IGNORED_DIRS.has(entry.name) || entry.name.startsWith(".")) continue;
      const path = await fs.join(folder, entry.name);
      if (toSlashes(path).endsWith("/src/main/java")) {
        if (!roots.includes(path)) roots.push(path);
        continue;
      }
      await walk(path, depth + 1);
    }
  };
  await walk(root, 0);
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
  const walk = async (folder: string, depth: number): Promise<void> => {
    if (depth > 12) return;
    for (const entry of (await listing(fs, folder)) ?? []) {
      if (names.length >= MAX_ENTRY_CLASSES) return;
      const path = await fs.join(folder, entry.name);
      if (entry.isDirectory) {
        if (!ENTRY_SKIPPED.has(entry.name)) await walk(path, depth + 1);
        continue;
      }
      if (!entry.name.endsWith(".java")) continue;
      const text = await readText(fs, path);
      if (text === undefined || !text.includes("@SpringBootApplication")) continue;
      const name = /(?:public\s+)?(?:final\s+)?class\s+(\w+)/.exec(text)?.[1];
      if (name !== undefined) names.push(name);
    }
  };
  for (const searchRoot of sourceRoots.length > 0 ? sourceRoots : [root]) {
    if (names.length >= MAX_ENTRY_CLASSES) break;
    await walk(searchRoot, 0);
  }
  return names;
}

export async function detectJavaProject(fs: ScanFs, root: string): Promise<JavaProjectInfo> {
  const buildSystem = await detectJavaBuildSystem(fs, root);
  const dependencies = Object.fromEntries(await readJavaDependencies(fs, root, buildSystem));
  const warnings = Object.keys(dependencies).length === 0 ? [NO_DEPENDENCIES_WARNING] : [];
  const springBootVersion = findSpringBootVersion(dependencies);
  const paths = await readServletPaths(fs, root);
  const sourceRoots = await findJavaSourceRoots(fs, root);
  const entryClasses = await findEntryClasses(fs, root, sourceRoots);
  const info: JavaProjectInfo = { buildSystem, dependencies, entryClasses, sourceRoots, warnings };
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
  const limit = options.maxFiles ?? DEFAULT_MAX_JAVA_FILES;
  const skipTests = options.preferMainSources !== false;
  const include = options.includePatterns ?? [];
  const exclude = options.excludePatterns ?? [];
  const files: JavaSourceFile[] = [];
  const walk = async (folder: string, depth: number): Promise<void> => {
    if (depth > MAX_JAVA_DEPTH || files.length >= limit) return;
    for (const entry of (await listing(fs, folder)) ?? []) {
      if (files.length >= limit) return;
      if (JAVA_IGNORED_DIRS.has(entry.name) || (entry.name.startsWith(".") && entry.name !== ".")) continue;
      const path = await fs.join(folder, entry.name);
      if (exclude.some((pattern) => path.includes(pattern))) continue;
      if (skipTests && toSlashes(path).includes("/src/test/")) continue;
      if (entry.isDirectory) {
        await walk(path, depth + 1);
        continue;
      }
      const dot = entry.name.lastIndexOf(".");
      if (dot === -1 || entry.name.slice(dot) !== ".java") continue;
      if (include.length > 0 && !include.some((pattern) => path.includes(pattern))) continue;
      const relativePath = toSlashes(fs.relative(root, path));
      files.push({ absolutePath: path, relativePath, priority: scoreJavaFile(relativePath), isMainSource: isMainJavaSource(relativePath) });
    }
  };
  await walk(root, 0);
  return files.sort((a, b) => b.priority - a.priority);
}
