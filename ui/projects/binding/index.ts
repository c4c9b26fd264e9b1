// Binding the window to a project folder: opening one, binding it again for
// a workspace, and the workspace operations, each of which rebinds it. Above
// the project sync and git, which a binding starts.
export { openProject, openedProjectMessage, showOpenedProject } from "./openProject";
export { rebindProject } from "./rebindProject";
export * from "./workspaceThunks";
