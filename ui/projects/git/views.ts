// The git tab's views, loaded apart from the repository actions when the tab is first shown.
export { GitPanel } from "./views/panel/GitPanel";
