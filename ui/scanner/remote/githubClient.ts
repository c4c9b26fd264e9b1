import { executeRequest } from "../../foundation/host";
import type { GitHubRepoRef } from "./repoAddress";
import { githubServiceAddresses, type GitHubServiceAddresses } from "./serviceAddresses";

export const SCANNER_USER_AGENT = "Korvane-Scanner/0.1.0";

export type GitHubScanErrorCode =
  | "InvalidGitHubUrl"
  | "NetworkError"
  | "RepoNotFound"
  | "RateLimited"
  | "RepoPrivateUnauthorized"
  | "GitHubApiError"
  | "UnsupportedProject";

export class GitHubScanError extends Error {
  constructor(
    readonly code: GitHubScanErrorCode,
    message: string,
    readonly status?: number,
  ) {
    super(message);
    this.name = "GitHubScanError";
  }
}

export const SCAN_CANCELLED = "Scan cancelled.";
export const REPOSITORY_NOT_FOUND = "Repository not found. Check the URL or whether the repo is private.";
export const RATE_LIMITED = "GitHub API rate limit reached. Wait a bit or add a personal access token.";
export const ACCESS_DENIED = "Access denied. For private repos, provide a GitHub personal access token.";

export interface GitHubHttpAnswer {
  status: number;
  body: string;
  headers: Record<string, string>;
  /** The body's size in bytes as received, when the carrier tells it. */
  sizeBytes?: number;
}

export type GitHubHttpGet = (url: string, headers: Record<string, string>) => Promise<GitHubHttpAnswer>;

export interface GitHubClientOptions {
  token?: string;
  /** Carries every request in place of `githubGet`. */
  httpGet?: GitHubHttpGet;
  /** The service's base addresses; the compiled-in ones (or the test host's stand-ins) when absent. */
  addresses?: GitHubServiceAddresses;
}

/** One GET through the host's request command; only a request that could not be carried out throws. */
export async function githubGet(url: string, headers: Record<string, string> = {}): Promise<GitHubHttpAnswer> {
  const answer = await executeRequest({
    method: "GET",
    url,
    headers: [
      { key: "User-Agent", value: SCANNER_USER_AGENT, enabled: true },
      { key: "Accept", value: "application/vnd.github+json", enabled: true },
      ...Object.entries(headers).map(([key, value]) => ({ key, value, enabled: true })),
    ],
    body_type: "none",
    timeout_ms: 60_000,
    ignore_ssl: false,
  });
  if (answer.status === 0 && answer.error) throw new GitHubScanError("NetworkError", answer.error);
  return { status: answer.status, body: answer.body ?? "", headers: answer.headers ?? {}, sizeBytes: answer.size_bytes };
}

export function githubAuthHeaders(token?: string): Record<string, string> {
  const trimmed = token?.trim() ?? "";
  return trimmed === "" ? {} : { Authorization: `Bearer ${trimmed}` };
}

/** The failure an answer outside 200–299 stands for; 429 is the service's other way of saying "rate limit". */
export function throwGitHubHttpError(status: number, body: string, label: string): never {
  if (status === 404) throw new GitHubScanError("RepoNotFound", REPOSITORY_NOT_FOUND, status);
  if (status === 429) throw new GitHubScanError("RateLimited", RATE_LIMITED, status);
  if (status === 401 || status === 403) {
    if (body.toLowerCase().includes("rate limit")) throw new GitHubScanError("RateLimited", RATE_LIMITED, status);
    throw new GitHubScanError("RepoPrivateUnauthorized", ACCESS_DENIED, status);
  }
  throw new GitHubScanError("GitHubApiError", `${label} failed (HTTP ${status}).`, status);
}

async function get(options: GitHubClientOptions, url: string, extra: Record<string, string>, label: string): Promise<GitHubHttpAnswer> {
  const answer = await (options.httpGet ?? githubGet)(url, { ...extra, ...githubAuthHeaders(options.token) });
  if (answer.status < 200 || answer.status >= 300) throwGitHubHttpError(answer.status, answer.body, label);
  return answer;
}

const addressesOf = (options: GitHubClientOptions) => options.addresses ?? githubServiceAddresses();
const isRecord = (value: unknown): value is Record<string, unknown> => typeof value === "object" && value !== null && !Array.isArray(value);

export async function resolveGitHubRepository(ref: GitHubRepoRef, options: GitHubClientOptions = {}): Promise<{ defaultBranch: string; fullName: string }> {
  const answer = await get(options, `${addressesOf(options).api}/repos/${ref.owner}/${ref.repo}`, {}, "Resolve repository");
  const body: unknown = JSON.parse(answer.body);
  const record = isRecord(body) ? body : {};
  return {
    defaultBranch: typeof record.default_branch === "string" && record.default_branch !== "" ? record.default_branch : "main",
    fullName: typeof record.full_name === "string" && record.full_name !== "" ? record.full_name : `${ref.owner}/${ref.repo}`,
  };
}

export interface RepoTreeEntry {
  path: string;
  type: string;
  size: number;
}

export async function fetchGitHubTree(ref: GitHubRepoRef, branch: string, options: GitHubClientOptions = {}): Promise<{ tree: RepoTreeEntry[]; truncated: boolean }> {
  const url = `${addressesOf(options).api}/repos/${ref.owner}/${ref.repo}/git/trees/${encodeURIComponent(branch)}?recursive=1`;
  const body: unknown = JSON.parse((await get(options, url, {}, "Fetch repository tree")).body);
  const record = isRecord(body) ? body : {};
  // The tree comes from outside: an entry without a text path is no file.
  const tree = (Array.isArray(record.tree) ? record.tree : []).filter(isRecord).flatMap((entry): RepoTreeEntry[] =>
    typeof entry.path === "string"
      ? [{ path: entry.path, type: typeof entry.type === "string" ? entry.type : "", size: typeof entry.size === "number" && entry.size > 0 ? entry.size : 0 }]
      : [],
  );
  return { tree, truncated: record.truncated === true };
}

export interface RawFile {
  text: string;
  /** Bytes as received: the tree's sizes are only what the service claims. */
  size: number;
}

const utf8 = new TextEncoder();

export async function fetchGitHubRawFile(ref: GitHubRepoRef, branch: string, path: string, options: GitHubClientOptions = {}): Promise<RawFile> {
  const encodedPath = path.split("/").map((segment) => encodeURIComponent(segment)).join("/");
  const url = `${addressesOf(options).raw}/${ref.owner}/${ref.repo}/${encodeURIComponent(branch)}/${encodedPath}`;
  const answer = await get(options, url, { Accept: "text/plain" }, `Fetch file ${path}`);
  return { text: answer.body, size: typeof answer.sizeBytes === "number" ? answer.sizeBytes : utf8.encode(answer.body).length };
}
