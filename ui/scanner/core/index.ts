export type * from "./types";
export { LanguageRegistry, languageRegistry } from "./registry";
export { readPackageJson, packageDependencies, hasPackage } from "./packageJson";
export { makeEndpointId, dedupeEndpoints, rawRoutesToEndpoints } from "./endpoints";
export { IGNORED_DIRS, SCRIPT_EXTENSIONS, ROUTE_DIR_HINTS, collectSourceFiles, depthLimitNotice, fileCapNotice, scoreRoutePath, relativePath, trimSlashes, walkFolders } from "./sourceFiles";
export type { FolderWalk, SourceWalkOptions } from "./sourceFiles";
