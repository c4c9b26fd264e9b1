// Workspaces: the table functions, the window's choice, sessions, project bindings and the operations.
export * from "./workspacesSlice";
export * from "./workspaceRows";
export * from "./workspaceChoice";
export * from "./workspaceSessions";
export * from "./workspaceThunks";
export { registerWorkspaceLoad, type WorkspaceLoad } from "./workspaceLoads";
export { setWorkspaceWindowTitle, workspaceWindowTitle } from "./windowTitle";
export { isGitBinding, readWorkspaceGitProject, writeWorkspaceGitProject, type GitBinding } from "./gitProjectBindings";
export { rebindProject } from "./rebindProject";
