// The project layer: the project folder format, its reader and writer, the
// file-system adapters, file diffs, and opening, saving and watching a
// project folder.
export * from "./format";
export * from "./fs";
export * from "./diff";
export * from "./workspace";
export * from "./sync";
