// The git tab's panel, loaded when a git tab is first shown, and the branch
// menu, loaded when the title bar first shows a project's branch.
export { GitPanel } from "./panel/GitPanel";
export { GitBranchMenu } from "./branchMenu/GitBranchMenu";
