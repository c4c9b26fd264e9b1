// The collection tree's store: the slice, its operations and the import pipeline.
export * from "./collectionsSlice";
export * from "./collectionThunks";
export { saveActiveTab } from "./saveActiveTab";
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
