import type { ImportedGraph } from "../../foundation/db";
import { createAppAsyncThunk } from "../../foundation/store";
import type { ScanResult } from "../core";

export interface ImportScanArgs {
  result: ScanResult;
  collectionName: string;
  baseUrl: string;
  selectedEndpointIds: string[];
}

/** Stores the chosen endpoints as a new collection of the active workspace, whatever the tree shows. */
export const importScan = createAppAsyncThunk(
  "scanner/import",
  // The import's code loads with the first import, not with the boot script.
  async ({ result, collectionName, baseUrl, selectedEndpointIds }: ImportScanArgs, { getState }): Promise<ImportedGraph> =>
    (await import("../import")).importScanResult(result, { collectionName, baseUrl, selectedEndpointIds, workspaceId: getState().workspaces.activeWorkspaceId }),
);
