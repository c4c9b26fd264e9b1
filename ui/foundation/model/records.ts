import type { KeyValueEntry, RequestAuth, RequestDraft, ScriptSet } from "./request";

/** A folder as stored, one row of `collections`; a folder without parent is a collection. */
export interface FolderRecord {
  id: string;
  workspace_id: string;
  parent_id: string | null;
  name: string;
  sort_order: number;
  created_at: number;
  updated_at: number;
  source_kind?: string;
  source_path?: string | null;
  sync_status?: string | null;
  last_synced_at?: number | null;
  description?: string;
  headers_json?: string;
  variables_json?: string;
  post_response_vars_json?: string;
  auth_type?: string;
  auth_json?: string;
  scripts_json?: string;
  presets_json?: string;
  /** Project folders only: where the collection was read from. */
  source?: Record<string, unknown>;
}

/** A request as stored, one row of `requests`. */
export interface RequestRecord {
  id: string;
  collection_id: string | null;
  name: string;
  method: string;
  url: string;
  headers_json: string;
  params_json: string;
  body_type: string;
  body_json: string;
  auth_type: string;
  auth_json: string;
  scripts_json: string;
  tags_json: string;
  is_favorite: number;
  sort_order: number;
  created_at: number;
  updated_at: number;
  source_kind?: string;
  source_path?: string | null;
  sync_status?: string | null;
}

/** A stored workspace. */
export interface WorkspaceRecord {
  id: string;
  name: string;
  created_at: number;
}

/** One sent request, one row of `history`. */
export interface HistoryEntry {
  id: string;
  request_id: string | null;
  method: string;
  url: string;
  status_code: number;
  duration_ms: number;
  response_size: number;
  request_snapshot_json: string;
  response_snapshot_json: string;
  created_at: number;
  workspace_id: string;
}

export type ThemeSetting = "system" | "light" | "dark";
export type WorkspaceLayout = "vertical" | "horizontal";

/** The user settings, one JSON document in the `settings` row "app". */
export interface AppSettings {
  theme: ThemeSetting;
  ignoreSsl: boolean;
  timeoutMs: number;
  sidebarCollapsed: boolean;
  workspaceLayout: WorkspaceLayout;
  activeGlobalEnvironmentId: string | null;
  activeCollectionEnvironmentIds: Record<string, string | null>;
}

export type TabKind = "request" | "runner" | "collection" | "git";

/** One open tab, held in memory only. */
export interface TabRecord {
  id: string;
  title: string;
  requestId?: string;
  unsaved: boolean;
  pinned: boolean;
  kind?: TabKind;
  runnerCollectionId?: string;
  runnerFolderId?: string | null;
  collectionFolderId?: string;
}

/** An extractor that lifts a value out of a JSON response into a variable. */
export interface PostResponseVar {
  id: string;
  key: string;
  expr: string;
  enabled: boolean;
}

/** A folder's defaults for new requests. */
export interface FolderPresets {
  defaultMethod?: string;
  baseUrl?: string;
}

/** The settings a folder passes down to the requests below it. */
export interface FolderSettings {
  description: string;
  headers: KeyValueEntry[];
  variables: KeyValueEntry[];
  postResponseVars: PostResponseVar[];
  auth: RequestAuth;
  scripts: ScriptSet;
  presets: FolderPresets;
}

/** One request of a subtree in transit. */
export interface CollectionGraphRequest {
  collection_id: string | null;
  sort_order: number;
  draft: RequestDraft;
  id?: string;
  name?: string;
}

/** A root folder needs no more than these members. */
export type GraphFolder = Pick<FolderRecord, "id" | "parent_id" | "name" | "sort_order"> & Partial<FolderRecord>;

/** A whole folder subtree in transit between the database, the importers and exporters and the route scan. */
export interface CollectionGraph {
  rootFolder: GraphFolder;
  folders: GraphFolder[];
  requests: CollectionGraphRequest[];
  variables?: KeyValueEntry[];
  /** Carried by the exchange formats only. */
  environments?: unknown[];
}
