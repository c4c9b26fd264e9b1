// The git tab's panel, loaded when a git tab is first shown.
export { GitPanel } from "./panel/GitPanel";
