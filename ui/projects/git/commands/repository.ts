import { createHostGitNativeFs } from "../../fs";
import { commandCache, getGitLibraryFs, skippedEntries } from "../commandFs";
import { createOnAuth, createOnAuthFailure } from "../credentials";
import { hostGitHttp } from "../httpClient";

// What every git command shares: the library's file system, the host's own file access,
// the library's arguments for a repository and for the network, and the paths inside it.

export const gitFs = () => getGitLibraryFs();

let nativeFs: ReturnType<typeof createHostGitNativeFs> | null = null;
export const hostFs = () => (nativeFs ??= createHostGitNativeFs());

/** The library's arguments for the repository in `dir`, with the running command's cache. */
export const repo = (dir: string) => ({ fs: gitFs(), dir, cache: commandCache() });
export const network = () => ({ http: hostGitHttp, onAuth: createOnAuth(), onAuthFailure: createOnAuthFailure() });

/** When each project last fetched, for the status line. */
export const lastFetchByProject = new Map<string, number>();

export const trimSlash = (path: string) => path.replace(/\/+$/, "");
/** The entries of the work tree the running command left out, relative to the project folder, sorted. */
export function skippedWorkTreePaths(projectPath: string): string[] {
  const prefix = `${trimSlash(projectPath)}/`;
  return skippedEntries()
    .filter((path) => path.startsWith(prefix))
    .map((path) => path.slice(prefix.length))
    .filter((path) => path !== ".git" && !path.startsWith(".git/"))
    .sort();
}
export const absolute = (projectPath: string, path: string) => `${trimSlash(projectPath)}/${path}`;
export const gitFile = (projectPath: string, path: string) => absolute(projectPath, `.git/${path}`);
