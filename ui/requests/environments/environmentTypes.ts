import type { KeyValueEntry } from "../../foundation/model";

/** A stored environment; keys are the table's column names. */
export interface EnvironmentRecord {
  id: string;
  workspace_id: string;
  /** Null for a global environment, else a top-level collection's id. */
  collection_id: string | null;
  name: string;
  variables: KeyValueEntry[];
  sort_order: number;
  created_at: number;
  updated_at: number;
}

export interface EnvironmentRow {
  id: string;
  workspace_id: string;
  collection_id: string | null;
  name: string;
  variables_json: string | null;
  sort_order: number;
  created_at: number;
  updated_at: number;
}

export interface NewEnvironmentInput {
  name: string;
  variables: KeyValueEntry[];
  collectionId?: string | null;
}

export interface EnvironmentChanges {
  name?: string;
  variables?: KeyValueEntry[];
}
