// The collection tree's store: the slice and its operations.
export * from "./collectionsSlice";
export * from "./collectionThunks";
export { MAX_IMPORT_FILE_BYTES, tooLargeFileMessage } from "./importFile";
