// The records every scanner produces and the interfaces languages and
// framework scanners implement.

export type ExampleValue = string | number | boolean;

export interface EndpointParameter {
  name: string;
  type?: string;
  required: boolean;
  in: "path" | "query" | "header";
  example?: ExampleValue;
}

export interface EndpointRequestBody {
  contentType: string;
  schema?: Record<string, unknown>;
  example?: string;
}

export type EndpointAuthType = "bearer" | "basic" | "apikey" | "oauth2" | "session" | "custom";

export interface EndpointAuth {
  type: EndpointAuthType;
  scheme?: string;
  middleware?: string[];
  required: boolean;
}

export type MiddlewareType = "auth" | "upload" | "validation" | "cors" | "rate-limit" | "logging" | "other";

export interface EndpointMiddleware {
  name: string;
  type: MiddlewareType;
  source?: string;
}

export interface EndpointResponse {
  statusCode: number;
}

export interface ScannedEndpoint {
  id: string;
  name: string;
  method: string;
  path: string;
  description?: string;
  tags: string[];
  folder: string[];
  headers: EndpointParameter[];
  authentication?: EndpointAuth;
  queryParameters: EndpointParameter[];
  pathParameters: EndpointParameter[];
  requestBody?: EndpointRequestBody;
  responses: EndpointResponse[];
  middleware: EndpointMiddleware[];
  sourceFile: string;
  controller?: string;
  handler?: string;
  lineNumber?: number;
  framework: string;
  warnings: string[];
}

export interface ScanWarning {
  message: string;
  severity: "warning" | "error";
}

export type ScanStage = "detecting-language" | "detecting-framework" | "discovering-files" | "parsing" | "extracting-routes" | "complete";

export interface ScanProgress {
  stage: ScanStage;
  message: string;
  percent: number;
  filesProcessed?: number;
  totalFiles?: number;
  routesFound?: number;
}

export interface ScanResult {
  projectPath: string;
  language: string;
  framework: string;
  frameworks: string[];
  endpoints: ScannedEndpoint[];
  warnings: ScanWarning[];
  durationMs: number;
}

/** A route as the Python and Java scanners first record it, before it becomes a `ScannedEndpoint`. */
export type RawRoute = Omit<ScannedEndpoint, "id" | "name" | "framework" | "headers"> & {
  summary?: string;
  /** Only Java routes carry headers. */
  headers?: EndpointParameter[];
};

export interface ScanDirEntry {
  name: string;
  isDirectory: boolean;
}

/** One file of a batched read: its text, or its own failure (with the notice a declined file gives). */
export type ScanFileRead = { text: string } | { error: string; notice?: string };

/** Whether one path of a batched check exists, or the failure `exists` gives for it alone. */
export type ScanExistence = boolean | { error: string };

/** The file access of a scan: every scanner reads the project through it and nothing else. */
export interface ScanFs {
  readFile(path: string): Promise<string>;
  /** Reads many files at once, each answered as `readFile` would answer it. */
  readFiles?(paths: string[]): Promise<ScanFileRead[]>;
  /** Files about to be read in turn, so an access that reads in batches can fetch them together. */
  preload?(paths: string[]): void;
  readDir(path: string): Promise<ScanDirEntry[]>;
  exists(path: string): Promise<boolean>;
  /** Checks many paths at once, each answered as `exists` would answer it. */
  existsMany?(paths: string[]): Promise<ScanExistence[]>;
  join(...parts: string[]): Promise<string> | string;
  basename(path: string): Promise<string> | string;
  relative(from: string, to: string): string;
  /** Notes of the file access itself (files it declined to read), each once, for the scan's warnings. */
  notices?(): string[];
}

export interface ScanOptions {
  projectPath: string;
  baseUrl?: string;
  frameworks?: string[];
  maxFiles?: number;
  includePatterns?: string[];
  excludePatterns?: string[];
  onProgress?: (progress: ScanProgress) => void;
}

export type PackageJson = Record<string, unknown>;

export interface ScanContext {
  projectPath: string;
  fs: ScanFs;
  packageJson?: PackageJson;
  /** Filled by the Python detection (a language of its own). */
  pythonProject?: Record<string, unknown>;
  /** Filled by the Java detection (a language of its own). */
  javaProject?: Record<string, unknown>;
  options?: ScanOptions;
  detectedFrameworks?: string[];
  onProgress?: (progress: ScanProgress) => void;
  /** Adds a warning to the scan's result (once per text): a file cap met, folders left out, files skipped. */
  warn?: (message: string) => void;
}

export interface FrameworkScanner {
  id: string;
  name: string;
  languageId: string;
  detect(context: ScanContext): Promise<boolean> | boolean;
  scan(context: ScanContext): Promise<ScannedEndpoint[]> | ScannedEndpoint[];
}

export interface ScanLanguage {
  id: string;
  name: string;
  detect(context: ScanContext): Promise<boolean> | boolean;
  getFrameworkPlugins(): FrameworkScanner[];
}

export interface SourceFileEntry {
  absolutePath: string;
  relativePath: string;
  priority: number;
}
