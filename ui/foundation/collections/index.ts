// The collection tree's store: the slice with where its rows come from and the project folder's sync state, the database operations and the import pipeline.
export * from "./collectionsSlice";
export * from "./filesystemSyncSlice";
export * from "./collectionThunks";
export { MAX_IMPORT_FILE_BYTES, tooLargeFileMessage } from "./importFile";
export {
  IMPORT_FAILED,
  registerImportPlanner,
  type ImportOptions,
  type ImportPlan,
  type ImportPlanRequest,
  type ImportPlanner,
  type ImportStrategy,
} from "./importStrategy";
