import { createKeyValueRow, type KeyValueEntry } from "../../foundation/model";
import { warnOnFailure, type AppDispatch, type RootState } from "../../foundation/store";
import {
  setActiveCollectionEnvironment,
  setActiveGlobalEnvironment,
  setLiveEnvironmentVariables,
  type EnvironmentRecord,
} from "../environments";
import { effectiveEnvironmentVariables } from "../variables";
import { buildVariableResolution, type ResolutionSources } from "./resolution";

export interface VariableEditTarget {
  env: EnvironmentRecord;
  scope: "global" | "collection";
}

/** Where an edit goes when the name does not say: the active collection, the active global, the collection's first, the first global. */
export function defaultEditTarget(sources: ResolutionSources, folderId: string | null | undefined): VariableEditTarget | null {
  const resolution = buildVariableResolution(sources, folderId);
  if (resolution.activeCollectionEnv) return { env: resolution.activeCollectionEnv, scope: "collection" };
  if (resolution.activeGlobalEnv) return { env: resolution.activeGlobalEnv, scope: "global" };
  const environments = sources.environments;
  const root = resolution.rootCollectionId;
  if (root !== null) {
    const byCollection = environments.collectionEnvironments ?? {};
    const listed = Object.hasOwn(byCollection, root) ? byCollection[root] : [];
    if (listed.length > 0) return { env: listed[0], scope: "collection" };
  }
  const globals = environments.globalEnvironments ?? [];
  if (globals.length > 0) return { env: globals[0], scope: "global" };
  return null;
}

/** None for folder and dynamic values, which are not edited here. */
export function getEditTarget(sources: ResolutionSources, folderId: string | null | undefined, name: string): VariableEditTarget | null {
  const resolution = buildVariableResolution(sources, folderId);
  const resolved = resolution.resolveVariable(name);
  if (resolved?.scope === "folder" || resolved?.scope === "dynamic") return null;
  if (resolved?.scope === "collection" && resolution.activeCollectionEnv) return { env: resolution.activeCollectionEnv, scope: "collection" };
  if (resolved?.scope === "global" && resolution.activeGlobalEnv) return { env: resolution.activeGlobalEnv, scope: "global" };
  return defaultEditTarget(sources, folderId);
}

export function sourcesOf(state: RootState): ResolutionSources {
  return { environments: state.environments, folders: state.collections.folders };
}

/** The rows with the first row of that exact key set to the value (and enabled), or a new row appended. */
export function withVariableValue(rows: readonly KeyValueEntry[], name: string, value: string): KeyValueEntry[] {
  const index = rows.findIndex((row) => row.key === name);
  if (index >= 0) return rows.map((row, at) => (at === index ? { ...row, value, enabled: true } : row));
  return [...rows, { ...createKeyValueRow(), key: name, value }];
}

/**
 * Writes a value as a live edit of the environment the name belongs to, making
 * that environment active first. False when there is no environment to write to.
 */
export function updateVariable(folderId: string | null | undefined, name: string, value: string) {
  return (dispatch: AppDispatch, getState: () => RootState): boolean => {
    const state = getState();
    const sources = sourcesOf(state);
    const target = getEditTarget(sources, folderId, name);
    if (!target) return false;
    const { env, scope } = target;
    const environments = sources.environments;
    if (scope === "global") {
      if (environments.activeGlobalEnvironmentId !== env.id) void dispatch(setActiveGlobalEnvironment(env.id)).then(warnOnFailure);
    } else {
      const resolution = buildVariableResolution(sources, folderId);
      const collectionId = resolution.rootCollectionId ?? env.collection_id;
      if (collectionId !== null) {
        const choices = environments.activeCollectionEnvironmentIds ?? {};
        const activeId = Object.hasOwn(choices, collectionId) ? choices[collectionId] : null;
        if (activeId !== env.id) void dispatch(setActiveCollectionEnvironment({ collectionId, environmentId: env.id })).then(warnOnFailure);
      }
    }
    const rows = effectiveEnvironmentVariables(env, environments.liveVariablesByEnvId);
    dispatch(setLiveEnvironmentVariables({ envId: env.id, variables: withVariableValue(rows, name, value) }));
    return true;
  };
}
