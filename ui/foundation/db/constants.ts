import type { AppSettings } from "../model";

export const DATABASE_URL = "sqlite:korvane.db";

export const DEFAULT_WORKSPACE_ID = "default-workspace";
export const DEFAULT_WORKSPACE_NAME = "Personal";
export const ACTIVE_WORKSPACE_KEY = "korvane.activeWorkspaceId";
export const WORKSPACE_GIT_PROJECTS_KEY = "korvane.workspaceGitProjects";
export const WORKSPACE_ID_PARAM = "workspaceId";

export const DEFAULT_TIMEOUT_MS = 30000;

// Member order matters: the seeded settings row is this record's JSON text.
export const DEFAULT_SETTINGS: Readonly<AppSettings> = Object.freeze({
  theme: "system",
  ignoreSsl: false,
  timeoutMs: DEFAULT_TIMEOUT_MS,
  sidebarCollapsed: false,
  workspaceLayout: "vertical",
  activeGlobalEnvironmentId: null,
  activeCollectionEnvironmentIds: Object.freeze({}) as Record<string, string | null>,
});
