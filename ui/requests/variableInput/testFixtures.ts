// Stores and records for this folder's tests.
import { configureStore } from "@reduxjs/toolkit";
import { collectionsReducer, initialCollectionsState } from "../../foundation/collections";
import type { FolderRecord, KeyValueEntry } from "../../foundation/model";
import type { AppStore } from "../../foundation/appStore";
import { environmentsInitialState, environmentsReducer, type EnvironmentRecord, type EnvironmentsState } from "../environments";

export const row = (key: string, value: string, enabled = true): KeyValueEntry => ({ id: `${key}=${value}`, key, value, enabled });

export const environment = (id: string, variables: KeyValueEntry[] = [], collectionId: string | null = null): EnvironmentRecord => ({
  id,
  workspace_id: "ws-1",
  collection_id: collectionId,
  name: `Env ${id}`,
  variables,
  sort_order: 1,
  created_at: 1,
  updated_at: 1,
});

export const folder = (id: string, parentId: string | null, variables: KeyValueEntry[] = []): FolderRecord => ({
  id,
  workspace_id: "ws-1",
  parent_id: parentId,
  name: id,
  sort_order: 1,
  created_at: 1,
  updated_at: 1,
  variables_json: JSON.stringify(variables),
});

export function variablesStore(environments: Partial<EnvironmentsState>, folders: FolderRecord[] = []): AppStore {
  return configureStore({
    preloadedState: {
      environments: { ...environmentsInitialState(), ...environments },
      collections: { ...initialCollectionsState(), folders },
    },
    reducer: { environments: environmentsReducer, collections: collectionsReducer },
  }) as unknown as AppStore;
}
