import { DeclinedFileError, rawRoutesToEndpoints } from "../core";
import type { EndpointAuth, EndpointParameter, FrameworkScanner, RawRoute, ScanFs } from "../core";
import { collectPythonFiles, detectPythonProject, hasPythonDependency } from "./detect";
import { extractPythonPathParameters } from "./infer";
import { ModuleScope } from "./modules";
import type { ProjectFile } from "./modules";
import { findAppDeclarations, findMountCalls, loadPythonParser, parsePythonFile } from "./pyast";

/** The regular-expression form of a text taken literally. */
export const escapeRegExp = (text: string): string => text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");

export interface ReadOptions {
  /** Whether a file that cannot be read fails the whole scan rather than being skipped. */
  unreadable: "fail" | "skip";
  /** Told when the file walk's bounds leave files out. */
  onNotice?: (message: string) => void;
}

/**
 * The project's Python files in priority order, read and parsed, with their
 * declarations and mounts. The parser loads while the files are listed, each
 * file is asked for as the walk finds it, and each is parsed as soon as its
 * text arrives, while the rest are still on their way.
 */
export async function readPythonProject(fs: ScanFs, projectPath: string, options: ReadOptions): Promise<ModuleScope> {
  const parserLoaded = loadPythonParser();
  const entries = (await collectPythonFiles(fs, projectPath, { onNotice: options.onNotice, preload: true })).map((entry, rank) => ({ entry, rank }));
  await parserLoaded;
  const read = await Promise.all(
    entries.map(({ entry, rank }) =>
      fs.readFile(entry.absolutePath).then(
        (text): ProjectFile => {
          const parsed = parsePythonFile(text, entry.absolutePath);
          return { entry, rank, parsed, declarations: findAppDeclarations(parsed), mounts: findMountCalls(parsed) };
        },
        (error: unknown) => {
          // A file declined for its size is told in the scan's warnings, and the scan goes on without it.
          if (options.unreadable === "fail" && !(error instanceof DeclinedFileError)) throw error;
          return undefined;
        },
      ),
    ),
  );
  const files = read.filter((file): file is ProjectFile => file !== undefined);
  return new ModuleScope(files);
}

export interface RouteFields {
  method: string;
  path: string;
  sourceFile: string;
  handler?: string;
  summary?: string;
  description?: string;
  tags?: string[];
  folder?: string[];
  lineNumber?: number;
  pathParameters?: EndpointParameter[];
  queryParameters?: EndpointParameter[];
  requestBody?: RawRoute["requestBody"];
  authentication?: EndpointAuth;
  statusCode?: number;
  warnings?: string[];
}

/** A raw route with the empty defaults every Python scanner starts from. */
export function pythonRoute(fields: RouteFields): RawRoute {
  const route: RawRoute = {
    method: fields.method,
    path: fields.path,
    tags: fields.tags ?? [],
    folder: fields.folder ?? [],
    queryParameters: fields.queryParameters ?? [],
    pathParameters: fields.pathParameters ?? extractPythonPathParameters(fields.path),
    responses: [{ statusCode: fields.statusCode ?? 200 }],
    middleware: [],
    sourceFile: fields.sourceFile,
    warnings: fields.warnings ?? [],
  };
  if (fields.handler !== undefined) route.handler = fields.handler;
  if (fields.summary !== undefined) route.summary = fields.summary;
  if (fields.description !== undefined) route.description = fields.description;
  if (fields.lineNumber !== undefined) route.lineNumber = fields.lineNumber;
  if (fields.requestBody !== undefined) route.requestBody = fields.requestBody;
  if (fields.authentication !== undefined) route.authentication = fields.authentication;
  return route;
}

/** A Python framework scanner: detected by any of its dependencies, its routes made endpoints of its framework id. */
export function pythonFrameworkScanner(
  id: string,
  name: string,
  dependencies: string[],
  scanRoutes: (fs: ScanFs, projectPath: string, onNotice?: (message: string) => void) => Promise<RawRoute[]>,
): FrameworkScanner {
  return {
    id,
    name,
    languageId: "python",
    async detect(context) {
      // The scan's own detection found them already; asked afresh only outside a scan.
      const known = context.pythonProject?.dependencies as Record<string, string> | undefined;
      const found = known ?? (await detectPythonProject(context.fs, context.projectPath)).dependencies;
      return dependencies.some((dependency) => hasPythonDependency(found, dependency));
    },
    async scan(context) {
      return rawRoutesToEndpoints(await scanRoutes(context.fs, context.projectPath, context.warn), id);
    },
  };
}
