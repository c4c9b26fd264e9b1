export type { EnvironmentNode, FolderNode, RequestNode, WorkspaceGraph, WorkspaceSource } from "./graph";
export { atomicWriteFile, atomicWriteFiles, atomicWriteJson, ensureFolder, removeStaleTemporaryFiles, type CheckedFolders } from "./atomicWrite";
export { parseWorkspaceDir, readProjectText, requestNode } from "./reader";
export { requestFileDocument, serializeWorkspaceDir, type SerializeOptions } from "./writer";
export { requestDraftToZelk, zelkRequestToDraft, type DraftToZelkOptions } from "./drafts";
export { createKorvaneWorkspace, detectGit, discoverWorkspaces, type CreateWorkspaceOptions, type DiscoveredWorkspace, type GitDetection } from "./create";
