import type { ZelkEnvironment, ZelkFolderMeta, ZelkKv, ZelkRequest, ZelkWorkspace } from "../format";

export interface WorkspaceSource {
  kind: "filesystem";
  /** The workspace folder, as the caller gave it. */
  rootPath: string;
  /** The project folder, set by the caller that knows it. */
  projectPath?: string;
  syncStatus: "synced";
  /** Milliseconds since the epoch at the end of the read. */
  lastSyncedAt: number;
}

export interface RequestNode {
  id: string;
  name: string;
  relativePath: string;
  request: ZelkRequest;
}

export interface FolderNode {
  id: string;
  name: string;
  relativePath: string;
  seq: number;
  meta: ZelkFolderMeta;
  folders: FolderNode[];
  requests: RequestNode[];
}

export interface EnvironmentNode {
  id: string;
  name: string;
  relativePath: string;
  secretsRelativePath?: string;
  /** Its `variables` hold the merged list, secret values filled in. */
  environment: ZelkEnvironment;
  secretVariables: ZelkKv[];
}

/** One workspace folder in memory. */
export interface WorkspaceGraph {
  source: WorkspaceSource;
  workspace: ZelkWorkspace;
  collectionsRoot: FolderNode;
  environments: EnvironmentNode[];
}
