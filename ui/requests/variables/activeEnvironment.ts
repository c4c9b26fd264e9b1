import type { KeyValueEntry } from "../../foundation/model";
import { setVariable } from "./variableMap";

/** What resolution reads of an environment; the stored environment record has these and more. */
export interface ResolvableEnvironment {
  id: string;
  variables: KeyValueEntry[];
}

/** The environments slice's fields that resolution reads. */
export interface EnvironmentChoiceState<E extends ResolvableEnvironment = ResolvableEnvironment> {
  globalEnvironments?: readonly E[];
  /** Root folder id → that collection's environments. */
  collectionEnvironments?: Readonly<Record<string, readonly E[]>>;
  activeGlobalEnvironmentId: string | null;
  /** Root folder id → active environment id. */
  activeCollectionEnvironmentIds: Readonly<Record<string, string | null>>;
  /** Environment id → its unsaved rows, which replace the stored ones whole. */
  liveVariablesByEnvId?: Readonly<Record<string, KeyValueEntry[]>>;
}

/** A folder as far as its place in the tree goes. */
export interface FolderLink {
  id: string;
  parent_id?: string | null;
}

export interface VariableResolutionState<E extends ResolvableEnvironment = ResolvableEnvironment> {
  environments: EnvironmentChoiceState<E>;
  collections: { folders: readonly FolderLink[] };
}

export type VariableScopeOrigin = "global" | "collection";

export interface VariableInfo {
  value: string;
  scope: VariableScopeOrigin;
}

export interface ActiveEnvironmentInfo<E extends ResolvableEnvironment = ResolvableEnvironment> {
  globalEnv: E | null;
  collectionEnv: E | null;
  globalVariables: KeyValueEntry[];
  collectionVariables: KeyValueEntry[];
  variables: Record<string, string>;
  variableInfo: Record<string, VariableInfo>;
  liveGlobal: boolean;
  liveCollection: boolean;
  rootCollectionId: string | null;
}

/**
 * The id of the collection a folder belongs to. Null for an empty id, a folder
 * that is not listed, a broken parent link, or parent links that loop (stored
 * data can hold a loop even though the tree never makes one).
 */
export function findRootFolderId(folderId: string | null | undefined, folders: readonly FolderLink[]): string | null {
  if (!folderId) return null;
  const byId = new Map<string, FolderLink>();
  for (const folder of folders) byId.set(folder.id, folder);
  const visited = new Set<string>();
  let current = byId.get(folderId);
  while (current) {
    if (visited.has(current.id)) return null;
    visited.add(current.id);
    if (!current.parent_id) return current.id;
    current = byId.get(current.parent_id);
  }
  return null;
}

export function effectiveEnvironmentVariables(
  environment: ResolvableEnvironment | null | undefined,
  liveVariablesByEnvId: Readonly<Record<string, KeyValueEntry[]>> | undefined,
): KeyValueEntry[] {
  if (!environment) return [];
  const live = liveVariablesByEnvId && Object.hasOwn(liveVariablesByEnvId, environment.id) ? liveVariablesByEnvId[environment.id] : undefined;
  const rows = live ?? environment.variables;
  return Array.isArray(rows) ? rows : [];
}

// An environment row counts when it is enabled and its key is not empty; a key of spaces counts.
function countingRows(rows: readonly KeyValueEntry[]): KeyValueEntry[] {
  return rows.filter((row) => typeof row === "object" && row !== null && row.enabled && typeof row.key === "string" && row.key !== "");
}

const rowValue = (row: KeyValueEntry): string => (typeof row.value === "string" ? row.value : String(row.value ?? ""));

/** Name → value, the collection's rows over the global ones and later rows over earlier ones. */
export function mergeEnvironmentVariables(globalRows: readonly KeyValueEntry[], collectionRows: readonly KeyValueEntry[]): Record<string, string> {
  const merged: Record<string, string> = {};
  for (const row of countingRows(globalRows)) setVariable(merged, row.key, rowValue(row));
  for (const row of countingRows(collectionRows)) setVariable(merged, row.key, rowValue(row));
  return merged;
}

export function buildVariableInfo(globalRows: readonly KeyValueEntry[], collectionRows: readonly KeyValueEntry[]): Record<string, VariableInfo> {
  const info: Record<string, VariableInfo> = {};
  for (const row of countingRows(globalRows)) setVariable(info, row.key, { value: rowValue(row), scope: "global" });
  for (const row of countingRows(collectionRows)) setVariable(info, row.key, { value: rowValue(row), scope: "collection" });
  return info;
}

/** Where a name's value comes from; `isLive` says its environment has unsaved edits. */
export function getEnvironmentVariableInfo(
  name: string,
  variableInfo: Readonly<Record<string, VariableInfo>>,
  liveGlobal: boolean,
  liveCollection: boolean,
): (VariableInfo & { isLive: boolean }) | null {
  if (!Object.hasOwn(variableInfo, name)) return null;
  const info = variableInfo[name];
  return { value: info.value, scope: info.scope, isLive: info.scope === "collection" ? liveCollection : liveGlobal };
}

export function resolveActiveEnvironment<E extends ResolvableEnvironment>(
  state: VariableResolutionState<E>,
  folderId: string | null | undefined,
): ActiveEnvironmentInfo<E> {
  const environments = state.environments;
  const live = environments.liveVariablesByEnvId ?? {};
  const rootCollectionId = findRootFolderId(folderId, state.collections.folders);

  const globalId = environments.activeGlobalEnvironmentId;
  const globalEnv = globalId == null ? null : ((environments.globalEnvironments ?? []).find((env) => env.id === globalId) ?? null);

  let collectionEnv: E | null = null;
  if (rootCollectionId !== null) {
    const choices = environments.activeCollectionEnvironmentIds;
    const activeId = Object.hasOwn(choices, rootCollectionId) ? choices[rootCollectionId] : null;
    const listed = environments.collectionEnvironments;
    const candidates = listed && Object.hasOwn(listed, rootCollectionId) ? listed[rootCollectionId] : [];
    if (activeId != null) collectionEnv = candidates.find((env) => env.id === activeId) ?? null;
  }

  const globalVariables = effectiveEnvironmentVariables(globalEnv, live);
  const collectionVariables = effectiveEnvironmentVariables(collectionEnv, live);
  return {
    globalEnv,
    collectionEnv,
    globalVariables,
    collectionVariables,
    variables: mergeEnvironmentVariables(globalVariables, collectionVariables),
    variableInfo: buildVariableInfo(globalVariables, collectionVariables),
    liveGlobal: globalEnv !== null && Object.hasOwn(live, globalEnv.id),
    liveCollection: collectionEnv !== null && Object.hasOwn(live, collectionEnv.id),
    rootCollectionId,
  };
}

/** The active environments' variables for a folder, live edits included. */
export function selectActiveVariables(state: VariableResolutionState, folderId: string | null | undefined): Record<string, string> {
  return resolveActiveEnvironment(state, folderId).variables;
}
