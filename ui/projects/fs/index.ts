export { createHostGitNativeFs, type GitNativeFs, type NativeDirEntry, type NativeEntryKind } from "./gitNativeFs";
export { createGitLibraryFs, isRefusedPath, toGitStat, type GitLibraryFs, type GitLibraryFsPromises, type GitStat } from "./gitLibraryFs";
export { classifyFsFailure, FsError, isMissingFailure } from "./errors";
export { basename, dirname, join, relative } from "./pathFunctions";
export { enqueue } from "./queue";
