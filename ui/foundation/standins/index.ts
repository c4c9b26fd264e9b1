// Stand-ins: what the page holds in place of parts that are not built yet,
// each named after what it stands in for and replaced by that part. Nothing
// else in the page stands in for a missing part.
//
//   treeActions          the tree's actions as no-ops, only where a test
//                        renders the tree alone; the layout hands it the real ones
export { standInTreeActions } from "./treeActions";
