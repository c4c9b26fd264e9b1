// The network log's panel and table. Kept apart from the index so that what
// logs a sent request does not carry the views and their components.
export { NetworkLogTable, type NetworkLogTableProps } from "./NetworkLogTable";
export { NetworkLogPanel, networkLogCountText } from "./NetworkLogPanel";
