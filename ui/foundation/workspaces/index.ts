// Workspaces: the table functions, the window's choice, sessions and project bindings; the operations,
// which rebind the project folder, are the project sync's (../projectSync).
export * from "./workspacesSlice";
export * from "./workspaceRows";
export * from "./workspaceChoice";
export * from "./workspaceSessions";
export { dispatchWorkspaceLoads, registerWorkspaceLoad, type WorkspaceLoad } from "./workspaceLoads";
export { setWorkspaceWindowTitle, workspaceWindowTitle } from "./windowTitle";
export { isGitBinding, readWorkspaceGitProject, resetGitProjectBindingsForTests, writeWorkspaceGitProject, type GitBinding } from "./gitProjectBindings";
