import { largeFileNotice } from "../core";
import type { ScanOptions, ScanProgress, ScanResult, ScanWarning } from "../core";
import { throwIfScanCancelled, mapWithConcurrency } from "./concurrency";
import {
  GitHubScanError,
  RATE_LIMITED,
  fetchGitHubRawFile,
  fetchGitHubTree,
  resolveGitHubRepository,
  type GitHubClientOptions,
} from "./githubClient";
import { MEMORY_SCAN_ROOT, memoryScanFsFromFiles, type MemoryScanFs } from "./memoryScanFs";
import { formatRepoLabel, parseGitHubUrl, type GitHubRepoRef } from "./repoAddress";
import { DEFAULT_MAX_FILE_BYTES, DEFAULT_MAX_TOTAL_BYTES, SIZE_LIMIT_REACHED, capWarnings, selectRepositoryFiles, type SelectedFile } from "./repoFiles";

export const DOWNLOADS_IN_FLIGHT = 8;
export const TRUNCATED_TREE = "GitHub reported a truncated tree. Very large repos may miss some files.";
export const NO_SCANNABLE_FILES = "No scannable source files found in this repository.";
export const NOTHING_DOWNLOADED = "Could not download any source files from GitHub.";
export const GITHUB_SCAN_FAILED = "GitHub scan failed.";

export const rateLimitStop = (notDownloaded: number) =>
  `${RATE_LIMITED} Stopped downloading; ${notDownloaded} file${notDownloaded === 1 ? " was" : "s were"} not downloaded.`;

/** Runs the project scan over the downloaded files; `scanProject` in this thread unless the caller hands it elsewhere. */
export type HostedProjectScan = (fs: MemoryScanFs, options: ScanOptions) => Promise<ScanResult>;

export interface GitHubScanOptions {
  url: string;
  ref?: string;
  token?: string;
  clientOptions?: GitHubClientOptions;
  baseUrl?: string;
  maxFiles?: number;
  signal?: AbortSignal;
  onProgress?: (progress: ScanProgress) => void;
  scan?: HostedProjectScan;
}

const messageOf = (error: unknown) => (error instanceof Error ? error.message : String(error));

/** The message shown for a failed scan. */
export function describeScanError(error: unknown): string {
  return error instanceof Error && error.message !== "" ? error.message : GITHUB_SCAN_FAILED;
}

const defaultScan: HostedProjectScan = async (fs, options) => (await import("../scan")).scanProject(fs, options);

// A sub-path narrows the download; the scan starts in that folder (a file's
// own folder), where a monorepo keeps the project's manifest.
function scanRoot(subpath: string | undefined, files: readonly SelectedFile[]): string {
  const trimmed = (subpath ?? "").split("/").filter((piece) => piece !== "");
  if (trimmed.length === 0) return MEMORY_SCAN_ROOT;
  const names = files.length === 1 && files[0].path === trimmed.join("/") ? trimmed.slice(0, -1) : trimmed;
  return [MEMORY_SCAN_ROOT, ...names].join("/");
}

async function scanHosted(options: GitHubScanOptions, client: GitHubClientOptions): Promise<ScanResult> {
  const report = (progress: ScanProgress) => options.onProgress?.(progress);
  const { signal } = options;
  report({ stage: "detecting-language", message: "Parsing GitHub URL...", percent: 2 });

  let ref: GitHubRepoRef;
  try {
    ref = parseGitHubUrl(options.url);
  } catch (error) {
    throw new GitHubScanError("InvalidGitHubUrl", error instanceof Error ? error.message : "Invalid GitHub URL.");
  }
  const branchOverride = options.ref?.trim() ?? "";
  if (branchOverride !== "") ref = { ...ref, ref: branchOverride };
  report({ stage: "detecting-language", message: `Resolving ${formatRepoLabel(ref)}...`, percent: 8 });

  throwIfScanCancelled(signal);
  const repository = await resolveGitHubRepository(ref, client);
  const branch = ref.ref?.trim() || repository.defaultBranch;
  report({ stage: "discovering-files", message: `Fetching file tree @ ${branch}...`, percent: 15 });

  throwIfScanCancelled(signal);
  const { tree, truncated } = await fetchGitHubTree(ref, branch, client);
  const selection = selectRepositoryFiles(tree, { ...(options.maxFiles !== undefined ? { maxFiles: options.maxFiles } : {}), subpath: ref.subpath });
  const warnings = [...selection.warnings];
  if (truncated) warnings.push(TRUNCATED_TREE);
  const chosen = selection.files;
  if (chosen.length === 0) throw new GitHubScanError("UnsupportedProject", NO_SCANNABLE_FILES);
  report({ stage: "discovering-files", message: `Downloading ${chosen.length} files...`, percent: 25, totalFiles: chosen.length });

  throwIfScanCancelled(signal);
  const perFile: string[] = [];
  let downloaded = 0;
  let keptBytes = 0;
  // Once the service says "rate limit", or the real sizes pass the limit, no further download starts.
  let rateLimited = false;
  let sizeLimited = false;
  let notDownloaded = 0;
  const texts = await mapWithConcurrency(
    chosen,
    DOWNLOADS_IN_FLIGHT,
    async (file) => {
      throwIfScanCancelled(signal);
      if (rateLimited || sizeLimited) {
        if (rateLimited) notDownloaded++;
        return undefined;
      }
      try {
        const raw = await fetchGitHubRawFile(ref, branch, file.path, client);
        downloaded++;
        if (downloaded % 5 === 0 || downloaded === chosen.length) {
          report({
            stage: "parsing",
            message: `Downloading files (${downloaded}/${chosen.length})...`,
            percent: 25 + Math.round((downloaded / chosen.length) * 35),
            filesProcessed: downloaded,
            totalFiles: chosen.length,
          });
        }
        // The tree's sizes are what the service claims; the limits hold for what arrived.
        if (raw.size > DEFAULT_MAX_FILE_BYTES) {
          perFile.push(largeFileNotice(raw.size, file.path));
          return undefined;
        }
        if (keptBytes + raw.size > DEFAULT_MAX_TOTAL_BYTES) {
          sizeLimited = true;
          return undefined;
        }
        keptBytes += raw.size;
        return { path: file.path, content: raw.text };
      } catch (error) {
        if (error instanceof GitHubScanError && error.code === "RateLimited") {
          rateLimited = true;
          notDownloaded++;
        } else {
          perFile.push(`Failed to download ${file.path}: ${messageOf(error)}`);
        }
        return undefined;
      }
    },
    signal,
  );
  warnings.push(...capWarnings(perFile));
  if (rateLimited) warnings.push(rateLimitStop(notDownloaded));
  if (sizeLimited) warnings.push(SIZE_LIMIT_REACHED);

  const files = texts.filter((file): file is { path: string; content: string } => file !== undefined);
  if (files.length === 0) throw new GitHubScanError("NetworkError", NOTHING_DOWNLOADED);
  const fs = memoryScanFsFromFiles(files);
  report({ stage: "detecting-framework", message: "Scanning downloaded sources...", percent: 65 });

  const result = await (options.scan ?? defaultScan)(fs, {
    projectPath: scanRoot(ref.subpath, chosen),
    ...(options.baseUrl !== undefined ? { baseUrl: options.baseUrl } : {}),
    ...(options.maxFiles !== undefined ? { maxFiles: options.maxFiles } : {}),
    onProgress: (progress) => report({ ...progress, percent: Math.min(99, 65 + Math.round((progress.percent / 100) * 34)) }),
  });
  return {
    ...result,
    projectPath: `github://${repository.fullName}@${branch}`,
    warnings: [...warnings.map((message): ScanWarning => ({ message, severity: "warning" })), ...result.warnings],
  };
}

/**
 * Scans a hosted repository without cloning it: the tree and the chosen
 * files come over the service's REST API and raw downloads, through the
 * host's request command, and the project scan reads them from memory.
 * The token goes into request headers only; any text the scan hands back
 * has it masked.
 */
export async function scanGitHubRepository(options: GitHubScanOptions): Promise<ScanResult> {
  const token = options.token ?? options.clientOptions?.token;
  const client: GitHubClientOptions = { ...options.clientOptions, token };
  const secret = token?.trim() ?? "";
  const mask = (text: string) => (secret === "" ? text : text.split(secret).join("***"));
  try {
    const result = await scanHosted(options, client);
    return { ...result, warnings: result.warnings.map((warning) => ({ ...warning, message: mask(warning.message) })) };
  } catch (error) {
    if (secret === "" || !(error instanceof Error) || !error.message.includes(secret)) throw error;
    throw error instanceof GitHubScanError ? new GitHubScanError(error.code, mask(error.message), error.status) : new Error(mask(error.message));
  }
}
