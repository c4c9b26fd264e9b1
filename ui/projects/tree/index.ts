// The collections view of the sidebar.
export { CollectionTree, DRAG_HINT, EMPTY_TREE, TREE_REQUEST_LIMIT } from "./CollectionTree";
export type { CollectionTreeActions, PendingImport } from "./treeActions";
export { filterRequestSearchItems, folderPathsById, parseRequestSearch, requestMatchesSearch, toRequestSearchItems, type RequestSearchItem } from "./search";
