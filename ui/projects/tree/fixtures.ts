import type { FolderRecord, RequestRecord } from "../../foundation/model";

// Record builders for the tree's tests: one base record, spread into variants.
const baseFolder: FolderRecord = {
  id: "",
  workspace_id: "default-workspace",
  parent_id: null,
  name: "",
  sort_order: 0,
  created_at: 0,
  updated_at: 0,
};

const baseRequest: RequestRecord = {
  id: "",
  collection_id: null,
  name: "",
  method: "GET",
  url: "",
  headers_json: "[]",
  params_json: "[]",
  body_type: "none",
  body_json: "",
  auth_type: "none",
  auth_json: "{}",
  scripts_json: "{}",
  tags_json: "[]",
  is_favorite: 0,
  sort_order: 0,
  created_at: 0,
  updated_at: 0,
};

export const folder = (id: string, parent_id: string | null, extra: Partial<FolderRecord> = {}): FolderRecord => ({
  ...baseFolder,
  id,
  name: id,
  parent_id,
  ...extra,
});

export const request = (id: string, collection_id: string | null, extra: Partial<RequestRecord> = {}): RequestRecord => ({
  ...baseRequest,
  id,
  name: id,
  collection_id,
  ...extra,
});
