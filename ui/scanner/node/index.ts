export { parseSource, walkSource, walkDescendants, clearParseCache, STOP_WALK } from "./parse";
export type { ParsedSource, ParsedFiles, ProjectFiles, Visitor } from "./parse";
export * from "./analysis";
export * from "./body";
export { scanNodeProject, endpointFolder, endpointNameFromPath } from "./nodeScan";
export type { FileFilter } from "./nodeScan";
export { scanNestProject, inferNestRequestBody, findDtoBody, validatorSample, typeSample, joinNestPath, displayName, NEST_ROUTE_DECORATORS, NEST_SAMPLE_BODIES, NEST_UPLOAD_INTERCEPTOR } from "./nest";
export { scanNextProject, nextRoutePath, nextRouteMethods, APP_ROUTE_FILE_NAMES, NEXT_PATTERNS, METHOD_PATTERNS } from "./next";
export * from "./frameworks";
