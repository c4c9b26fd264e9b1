import { newId, type CollectionGraph, type CollectionGraphRequest, type GraphFolder } from "../../foundation/model";
import type { ScannedEndpoint } from "../core";
import { endpointToDraft } from "./endpointToDraft";

export const GENERAL_FOLDER = "General";

export interface EndpointGraphOptions {
  collectionName: string;
  baseUrl: string;
  selectedEndpointIds?: ReadonlySet<string>;
}

export type ScanGraphRequest = CollectionGraphRequest & { id: string; name: string; endpoint: ScannedEndpoint };

export interface ScanGraph extends CollectionGraph {
  requests: ScanGraphRequest[];
}

/** A collection named as asked: one folder per distinct folder path, one request per endpoint. */
export function endpointsToGraph(endpoints: readonly ScannedEndpoint[], options: EndpointGraphOptions): ScanGraph {
  const chosen = options.selectedEndpointIds ? endpoints.filter((endpoint) => options.selectedEndpointIds!.has(endpoint.id)) : endpoints;
  const moment = Date.now();
  const rootFolder: GraphFolder = { id: newId(), parent_id: null, name: options.collectionName, sort_order: moment };
  const folders: GraphFolder[] = [];
  const byKey = new Map<string, string>();
  const requests: ScanGraphRequest[] = [];

  for (const endpoint of chosen) {
    const path = endpoint.folder.length > 0 ? endpoint.folder : [GENERAL_FOLDER];
    let parent = rootFolder.id;
    for (const [depth, segment] of path.entries()) {
      const key = `${parent}/${segment}`;
      let id = byKey.get(key);
      if (id === undefined) {
        id = newId();
        byKey.set(key, id);
        folders.push({ id, parent_id: parent, name: segment, sort_order: moment + depth });
      }
      parent = id;
    }
    const draft = endpointToDraft(endpoint, options.baseUrl);
    requests.push({ id: draft.id, collection_id: parent, name: endpoint.name, draft, sort_order: moment, endpoint });
  }
  return { rootFolder, folders, requests };
}
