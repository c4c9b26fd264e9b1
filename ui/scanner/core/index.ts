export type * from "./types";
export { LanguageRegistry, languageRegistry } from "./registry";
export { readPackageJson, packageDependencies, hasPackage } from "./packageJson";
export { makeEndpointId, dedupeEndpoints, rawRoutesToEndpoints } from "./endpoints";
export { IGNORED_DIRS, SCRIPT_EXTENSIONS, ROUTE_DIR_HINTS, collectRankedFiles, collectSourceFiles, depthLimitNotice, extensionOf, fileCapNotice, scoreRoutePath, relativePath, trimSlashes, walkFolders } from "./sourceFiles";
export type { FolderWalk, RankedFileWalk, SourceWalkOptions } from "./sourceFiles";
export { DeclinedFileError, largeFileNotice } from "./declinedFiles";
