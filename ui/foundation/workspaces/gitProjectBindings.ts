import { WORKSPACE_GIT_PROJECTS_KEY } from "../db";

/** A workspace's link to a project folder; all three members are non-empty. */
export interface GitBinding {
  projectPath: string;
  workspaceRootPath: string;
  workspaceName: string;
}

type BindingMap = Record<string, GitBinding>;

// What the page last read or wrote, for when local storage cannot be used.
let lastKnown: BindingMap = {};

export function isGitBinding(value: unknown): value is GitBinding {
  if (!value || typeof value !== "object") return false;
  const candidate = value as Record<string, unknown>;
  return (["projectPath", "workspaceRootPath", "workspaceName"] as const).every(
    (member) => typeof candidate[member] === "string" && candidate[member] !== "",
  );
}

function readMap(): BindingMap {
  let text: string | null;
  try {
    text = globalThis.localStorage.getItem(WORKSPACE_GIT_PROJECTS_KEY);
  } catch {
    return { ...lastKnown };
  }
  // An absent entry (storage cleared, or a page that never wrote one) is no
  // answer: the page keeps the bindings it knows, so a cleared storage does
  // not unbind every workspace.
  if (text === null || text === "") return { ...lastKnown };
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return { ...lastKnown };
  }
  const map: BindingMap = {};
  if (parsed && typeof parsed === "object" && !Array.isArray(parsed)) {
    for (const [id, binding] of Object.entries(parsed as Record<string, unknown>)) {
      if (isGitBinding(binding)) {
        map[id] = { projectPath: binding.projectPath, workspaceRootPath: binding.workspaceRootPath, workspaceName: binding.workspaceName };
      }
    }
  }
  lastKnown = map;
  return { ...map };
}

/** The binding stored for a workspace, or null. Never fails. */
export function readWorkspaceGitProject(workspaceId: string): GitBinding | null {
  const binding = readMap()[workspaceId];
  return binding ? { ...binding } : null;
}

/** Sets (or with null removes) a workspace's binding; a failing write is ignored. */
export function writeWorkspaceGitProject(workspaceId: string, binding: GitBinding | null): void {
  const map = readMap();
  if (binding && isGitBinding(binding)) map[workspaceId] = { ...binding };
  else delete map[workspaceId];
  lastKnown = map;
  try {
    globalThis.localStorage.setItem(WORKSPACE_GIT_PROJECTS_KEY, JSON.stringify(map));
  } catch {
    // The page keeps the new map in memory.
  }
}

/** For tests: forget the in-memory copy. */
export function resetGitProjectBindingsForTests(): void {
  lastKnown = {};
}
