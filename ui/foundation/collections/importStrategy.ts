import type { CollectionGraph, FolderRecord } from "../model";

export type ImportStrategy = "duplicate" | "skip" | "replace" | "merge";

export interface ImportOptions {
  replaceFolderId?: string;
  skipRootCreation?: boolean;
}

export interface ImportPlan {
  data: CollectionGraph;
  options: ImportOptions;
}

/** What a failed import shows when its failure has no message of its own. */
export const IMPORT_FAILED = "Import failed";

export interface ImportPlanRequest {
  content: string;
  filename: string;
  formatId: string | null;
  strategy: ImportStrategy;
  /** The active workspace's folders, as stored now. */
  existing: FolderRecord[];
}

/**
 * Reads a collection file and plans where its graph goes; null means import
 * nothing. The file formats live outside the foundation, which may not import
 * them, so the area that owns them hands the planner in once at start.
 */
export type ImportPlanner = (request: ImportPlanRequest) => Promise<ImportPlan | null>;

let planner: ImportPlanner | null = null;

export function registerImportPlanner(next: ImportPlanner): void {
  planner = next;
}

export function planImport(request: ImportPlanRequest): Promise<ImportPlan | null> {
  if (!planner) return Promise.reject(new Error(IMPORT_FAILED));
  return planner(request);
}
