// A conflict path comes from the page and is written to: it must name a file
// of the work tree, never one outside it or inside the repository's folder.

export const REFUSED_CONFLICT_PATH = "Refused path: conflicts are resolved only inside the repository.";

// ".git" in another spelling (".GIT", ".git.", ".git ") names the same folder on some file systems.
const isRepositoryFolder = (segment: string) => segment.toLowerCase().replace(/[. ]+$/, "") === ".git";

/** Whether a path relative to the project folder stays inside its work tree. */
export function isWorkTreePath(path: string): boolean {
  if (path === "" || path.startsWith("/")) return false;
  return !path.split("/").some((segment) => segment === ".." || isRepositoryFolder(segment));
}
