// The collection tree's store: the slice and its operations.
export * from "./collectionsSlice";
export * from "./collectionThunks";
