// The Spring Boot scanner and the Java language that holds it.
import { DeclinedFileError, rawRoutesToEndpoints } from "../core";
import type { FrameworkScanner, RawRoute, ScanContext, ScanFs, ScanLanguage, ScanOptions, ScanProgress, ScannedEndpoint } from "../core";
import { fallbackSpringRoutes } from "./fallback";
import { buildModelIndex } from "./models";
import type { JavaProjectInfo } from "./project";
import { collectJavaFiles, detectJavaLanguage, detectJavaProject, hasSpringDependency } from "./project";
import { applyServletPaths, buildProjectTypes, routesFromControllerFile } from "./routes";
import type { ServletPaths } from "./routes";
import { applySecurityConfigs, readSecurityConfig } from "./security";
import type { SecurityConfig } from "./security";

const SPRING_MARKERS = ["@SpringBootApplication", "@RestController", "org.springframework"];
const SAMPLED_FILES = 40;
const PROGRESS_EVERY = 25;
const ROUTE_WARNINGS = 5;

const failureText = (error: unknown) => (error instanceof Error && error.message !== "" ? error.message : String(error));

/** A scan context's Java details, as `scanProject` puts them there. */
export type JavaContextInfo = Omit<JavaProjectInfo, "warnings">;

const contextInfo = (context: ScanContext) => context.javaProject as Partial<JavaContextInfo> | undefined;

/** A fresh detection with the context's values laid over it. */
export function mergeJavaProjectInfo(fresh: JavaProjectInfo, given: Partial<JavaContextInfo>): JavaProjectInfo {
  return {
    ...fresh,
    dependencies: { ...fresh.dependencies, ...given.dependencies },
    contextPath: given.contextPath ?? fresh.contextPath,
    servletPath: given.servletPath ?? fresh.servletPath,
    springBootVersion: given.springBootVersion ?? fresh.springBootVersion,
    sourceRoots: given.sourceRoots && given.sourceRoots.length > 0 ? given.sourceRoots : fresh.sourceRoots,
    entryClasses: given.entryClasses && given.entryClasses.length > 0 ? given.entryClasses : fresh.entryClasses,
    modules: given.modules ?? fresh.modules,
  };
}

async function usesSpring(context: ScanContext): Promise<boolean> {
  const dependencies = contextInfo(context)?.dependencies ?? (await detectJavaProject(context.fs, context.projectPath)).dependencies;
  if (hasSpringDependency(dependencies)) return true;
  const sampled = (await collectJavaFiles(context.fs, context.projectPath, { maxFiles: 80 })).slice(0, SAMPLED_FILES);
  const texts = await Promise.all(sampled.map((file) => context.fs.readFile(file.absolutePath).catch(() => undefined)));
  return texts.some((text) => text !== undefined && SPRING_MARKERS.some((marker) => text.includes(marker)));
}

interface ReadSource {
  text: string;
  sourceFile: string;
}

/** The context and servlet paths a source is served under: its module's own, else the project's. */
function servletPathsOf(sourceFile: string, info: JavaProjectInfo): ServletPaths {
  const module = (info.modules ?? []).filter((entry) => sourceFile.startsWith(`${entry.folder}/`)).sort((a, b) => b.folder.length - a.folder.length)[0];
  return module ? { contextPath: module.contextPath, servletPath: module.servletPath } : { contextPath: info.contextPath, servletPath: info.servletPath };
}

/** Every route of the project's controllers: all files are read before any route is built, so every model is known. */
export async function scanJavaProject(
  projectPath: string,
  fs: ScanFs,
  options: Partial<ScanOptions>,
  info: JavaProjectInfo,
  onProgress?: (progress: ScanProgress) => void,
  onNotice?: (message: string) => void,
): Promise<RawRoute[]> {
  const files = await collectJavaFiles(fs, projectPath, { maxFiles: options.maxFiles, includePatterns: options.includePatterns, excludePatterns: options.excludePatterns, onNotice, preload: true });
  const total = files.length;
  onProgress?.({ stage: "discovering-files", message: `Discovered ${total} Java files...`, percent: 25, totalFiles: total });
  const warnings = [...info.warnings];
  const sources: ReadSource[] = [];
  // Asked all at once, so a batching file access reads them in a few host calls; handled in list order.
  const reads = files.map((file) => fs.readFile(file.absolutePath).then((text) => ({ text }), (error: unknown) => ({ error })));
  for (const [position, file] of files.entries()) {
    const read = await reads[position];
    if ("text" in read) sources.push({ text: read.text, sourceFile: file.relativePath.replaceAll("\\", "/") });
    // A file declined for its size is already told in the scan's warnings.
    else if (!(read.error instanceof DeclinedFileError)) warnings.push(`Failed to read ${file.relativePath}: ${failureText(read.error)}`);
    if (position % PROGRESS_EVERY === 0) {
      onProgress?.({
        stage: "parsing",
        message: `Reading Java sources (${position + 1}/${total})...`,
        percent: Math.round(25 + (position / total) * 20),
        filesProcessed: position + 1,
        totalFiles: total,
      });
    }
  }
  const index = buildModelIndex(sources);
  const project = buildProjectTypes(sources);
  const routes: RawRoute[] = [];
  for (const source of sources) {
    try {
      const paths = servletPathsOf(source.sourceFile, info);
      let found = routesFromControllerFile(source.text, source.sourceFile, index, paths, project);
      if (found.length === 0 && (source.text.includes("@RestController") || source.text.includes("@GetMapping"))) {
        found = fallbackSpringRoutes(source.text, source.sourceFile).map((route) => ({ ...route, path: applyServletPaths(route.path, paths.contextPath, paths.servletPath) }));
      }
      routes.push(...found);
    } catch (error) {
      warnings.push(`Spring Boot scan failed for ${source.sourceFile}: ${failureText(error)}`);
    }
  }
  // A security configuration guards the routes of its own module that no annotation guards.
  const moduleOf = (sourceFile: string) => (sourceFile.includes("/src/main/java/") ? sourceFile.slice(0, sourceFile.indexOf("/src/main/java/")) : "");
  const configs = sources.map((source) => readSecurityConfig(source.text, moduleOf(source.sourceFile))).filter((config): config is SecurityConfig => config !== undefined);
  const secured = applySecurityConfigs(routes, configs, (route) => {
    const paths = servletPathsOf(route.sourceFile, info);
    return paths.contextPath || paths.servletPath ? applyServletPaths("/", paths.contextPath, paths.servletPath) : undefined;
  });
  routes.splice(0, routes.length, ...secured);
  if (warnings.length > 0 && routes.length > 0) routes[0] = { ...routes[0], warnings: [...routes[0].warnings, ...warnings.slice(0, ROUTE_WARNINGS)] };
  const seen = new Set<string>();
  return routes.filter((route) => {
    const key = `${route.method}:${route.path}`;
    if (seen.has(key)) return false;
    seen.add(key);
    return true;
  });
}

/** As `rawRoutesToEndpoints`, keeping each route's headers and controller. */
export function javaRoutesToEndpoints(routes: readonly RawRoute[], framework: string): ScannedEndpoint[] {
  return rawRoutesToEndpoints([...routes], framework).map((endpoint, position) => ({
    ...endpoint,
    headers: routes[position].headers ?? [],
    controller: routes[position].controller,
  }));
}

export const springBootScanner: FrameworkScanner = {
  id: "spring-boot",
  name: "Spring Boot",
  languageId: "java",
  detect: usesSpring,
  async scan(context) {
    const fresh = await detectJavaProject(context.fs, context.projectPath);
    const given = contextInfo(context);
    const info = given ? mergeJavaProjectInfo(fresh, given) : fresh;
    const routes = await scanJavaProject(context.projectPath, context.fs, context.options ?? {}, info, context.onProgress, context.warn);
    return javaRoutesToEndpoints(routes, "spring-boot");
  },
};

export const javaLanguage: ScanLanguage = {
  id: "java",
  name: "Java",
  detect: (context) => detectJavaLanguage(context.fs, context.projectPath),
  getFrameworkPlugins: () => [springBootScanner],
};

/** The Java details `scanProject` puts into the context, and the warnings it reports. */
export async function javaContextDetails(fs: ScanFs, projectPath: string): Promise<{ javaProject: JavaContextInfo; warnings: string[] }> {
  const { warnings, ...javaProject } = await detectJavaProject(fs, projectPath);
  return { javaProject, warnings };
}
