import { importCollectionGraph, type ImportedGraph } from "../../foundation/db";
import type { ScanResult } from "../core";
import { endpointsToGraph } from "./endpointsToGraph";

export interface ImportScanOptions {
  collectionName: string;
  baseUrl: string;
  /** Without a list every endpoint is imported. */
  selectedEndpointIds?: readonly string[];
  workspaceId: string;
}

/** Stores the chosen endpoints of a scan as a new collection of the workspace. */
export async function importScanResult(result: ScanResult, options: ImportScanOptions): Promise<ImportedGraph> {
  const graph = endpointsToGraph(result.endpoints, {
    collectionName: options.collectionName,
    baseUrl: options.baseUrl,
    ...(options.selectedEndpointIds ? { selectedEndpointIds: new Set(options.selectedEndpointIds) } : {}),
  });
  const requests = graph.requests.map(({ endpoint: _endpoint, ...request }) => request);
  return importCollectionGraph({ rootFolder: graph.rootFolder, folders: graph.folders, requests }, { workspaceId: options.workspaceId });
}
