// Stand-ins: what the page holds in place of parts that are not built yet,
// each named after what it stands in for and replaced by that part. Nothing
// else in the page stands in for a missing part.
//
//   treeActions          the tree's git-panel action (a no-op), until that
//                        view exists; its runner, import and export entries
//                        are no-ops only where a test renders the tree alone
//   StandInView          the git tab, until that view exists
//   TerminalStandIn      the tools panel's terminal, until it can run sessions
export { standInTreeActions } from "./treeActions";
export { StandInView } from "./StandInView";
export { TerminalStandIn } from "./TerminalStandIn";
