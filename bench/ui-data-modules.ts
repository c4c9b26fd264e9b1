// One entry for the data benchmark, so every module comes from one module graph
// (one database handle, one transport).
export * as db from "../ui/foundation/db";
export * as collections from "../ui/foundation/collections";
export { createAppStore } from "../ui/foundation/appStore";
export { MOVE_FOLDER_SQL } from "../ui/foundation/db/folders";
