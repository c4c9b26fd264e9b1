import { largeFileNotice, trimSlashes } from "../core";
import type { RepoTreeEntry } from "./githubClient";

// Which files of a repository's tree are worth downloading for a scan.

export const REPO_IGNORED_DIRS: ReadonlySet<string> = new Set([
  ".git", "node_modules", "target", "build", "dist", ".gradle", ".idea", ".vscode",
  "coverage", "vendor", "__pycache__", ".next", "out", "bin", ".turbo", ".cache",
]);

export const REPO_CONFIG_FILES: ReadonlySet<string> = new Set([
  "package.json", "pom.xml", "build.gradle", "build.gradle.kts", "settings.gradle", "settings.gradle.kts",
  "requirements.txt", "pyproject.toml", "Pipfile", "setup.py", "go.mod", "Cargo.toml", "composer.json",
  "application.properties", "application.yml", "application.yaml",
]);

export const REPO_BINARY_EXTENSIONS: ReadonlySet<string> = new Set([
  ".png", ".jpg", ".jpeg", ".gif", ".webp", ".ico", ".svg", ".pdf", ".zip", ".jar", ".war", ".class",
  ".o", ".so", ".dylib", ".exe", ".dll", ".woff", ".woff2", ".ttf", ".eot", ".mp4", ".mp3", ".lock",
]);

export const REPO_SOURCE_EXTENSIONS: ReadonlySet<string> = new Set([
  ".java", ".kt", ".ts", ".tsx", ".js", ".jsx", ".mjs", ".cjs", ".py", ".go", ".rs", ".php", ".cs", ".rb",
]);

const WANTED_ENDINGS = [".yml", ".yaml", ".properties", ".xml", ".gradle", ".kts"];

export const DEFAULT_MAX_FILES = 3000;
export const DEFAULT_MAX_FILE_BYTES = 1_500_000;
export const DEFAULT_MAX_TOTAL_BYTES = 35_000_000;
/** Per-file warnings of one kind kept before the rest are counted in one line. */
export const PER_FILE_WARNING_CAP = 20;

export const SIZE_LIMIT_REACHED = "Reached download size limit; some files were skipped.";

/** The first `PER_FILE_WARNING_CAP` messages, then "…and N more" for the rest. */
export function capWarnings(messages: readonly string[], cap = PER_FILE_WARNING_CAP): string[] {
  return messages.length <= cap ? [...messages] : [...messages.slice(0, cap), `…and ${messages.length - cap} more`];
}

/**
 * Whether a file of the tree is downloaded. A `.env` file is not: it holds
 * the project's secrets, and a scan needs none of them.
 */
export function isScannableRepoFile(path: string): boolean {
  const pieces = path.split("/").filter((piece) => piece !== "");
  if (pieces.slice(0, -1).some((piece) => REPO_IGNORED_DIRS.has(piece))) return false;
  const name = pieces.at(-1) ?? "";
  if (name === "" || name === ".env") return false;
  if (REPO_CONFIG_FILES.has(name)) return true;
  const dot = name.lastIndexOf(".");
  const extension = dot < 0 ? "" : name.slice(dot).toLowerCase();
  if (REPO_BINARY_EXTENSIONS.has(extension)) return false;
  return REPO_SOURCE_EXTENSIONS.has(extension) || WANTED_ENDINGS.some((ending) => name.endsWith(ending));
}

export interface SelectionOptions {
  maxFiles?: number;
  maxFileBytes?: number;
  maxTotalBytes?: number;
  subpath?: string;
}

export interface SelectedFile {
  path: string;
  size: number;
}

export interface RepositorySelection {
  files: SelectedFile[];
  warnings: string[];
  truncated: boolean;
}

/** The files to download, in tree order, within the limits. */
export function selectRepositoryFiles(entries: readonly RepoTreeEntry[], options: SelectionOptions = {}): RepositorySelection {
  const maxFiles = options.maxFiles ?? DEFAULT_MAX_FILES;
  const maxFileBytes = options.maxFileBytes ?? DEFAULT_MAX_FILE_BYTES;
  const maxTotalBytes = options.maxTotalBytes ?? DEFAULT_MAX_TOTAL_BYTES;
  const subpath = trimSlashes(options.subpath ?? "");
  const files: SelectedFile[] = [];
  const large: string[] = [];
  const limits: string[] = [];
  let total = 0;
  let truncated = false;

  for (const entry of entries) {
    if (entry.type !== "blob") continue;
    const path = entry.path.replace(/\\/g, "/");
    if (subpath !== "" && path !== subpath && !path.startsWith(`${subpath}/`)) continue;
    if (!isScannableRepoFile(path)) continue;
    const size = entry.size ?? 0;
    if (size > maxFileBytes) {
      large.push(largeFileNotice(size, path));
      continue;
    }
    if (files.length >= maxFiles) {
      truncated = true;
      break;
    }
    if (total + size > maxTotalBytes) {
      truncated = true;
      limits.push(SIZE_LIMIT_REACHED);
      break;
    }
    files.push({ path, size });
    total += size;
  }
  if (truncated) limits.push(`File list truncated at ${files.length} files. Scan may be incomplete.`);
  return { files, warnings: [...capWarnings(large), ...limits], truncated };
}
