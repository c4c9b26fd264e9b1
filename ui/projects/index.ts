// The project layer: the project folder format, its reader and writer, the
// file-system adapters and file diffs.
export * from "./format";
export * from "./fs";
export * from "./diff";
export * from "./workspace";
