import type { FolderRecord } from "../../foundation/model";
import type { EnvironmentRecord, EnvironmentsState } from "../environments";
import { getFolderChain, mergeFolderVariables } from "../folderSettings";
import {
  generateDynamicValue,
  getEnvironmentVariableInfo,
  resolveActiveEnvironment,
  type ActiveEnvironmentInfo,
  type VariableInfo,
} from "../variables";

export type ResolvedScope = "collection" | "global" | "folder" | "dynamic";

export interface ResolvedVariable {
  value: string;
  scope: ResolvedScope;
  /** The value comes from an environment with unsaved edits. */
  isLive: boolean;
}

export interface VariableResolution {
  variables: Record<string, string>;
  variableInfo: Record<string, VariableInfo>;
  folderVariables: Record<string, string>;
  resolveVariable: (name: string) => ResolvedVariable | null;
  rootCollectionId: string | null;
  activeGlobalEnv: EnvironmentRecord | null;
  activeCollectionEnv: EnvironmentRecord | null;
}

/** The parts of the store that resolution reads. */
export interface ResolutionSources {
  environments: EnvironmentsState;
  folders: readonly FolderRecord[];
}

export function folderVariablesFor(folderId: string | null | undefined, folders: readonly FolderRecord[]): Record<string, string> {
  return mergeFolderVariables(getFolderChain(folderId, folders));
}

export function activeEnvironmentFor(sources: ResolutionSources, folderId: string | null | undefined): ActiveEnvironmentInfo<EnvironmentRecord> {
  return resolveActiveEnvironment<EnvironmentRecord>({ environments: sources.environments, collections: { folders: sources.folders } }, folderId);
}

/** Environment over folder over dynamic, the order in which a send resolves. */
export function buildVariableResolution(sources: ResolutionSources, folderId: string | null | undefined): VariableResolution {
  const active = activeEnvironmentFor(sources, folderId);
  const folderVariables = folderVariablesFor(folderId, sources.folders);
  const resolveVariable = (name: string): ResolvedVariable | null => {
    const info = getEnvironmentVariableInfo(name, active.variableInfo, active.liveGlobal, active.liveCollection);
    if (info) return { value: info.value, scope: info.scope, isLive: info.isLive };
    if (Object.hasOwn(folderVariables, name)) return { value: folderVariables[name], scope: "folder", isLive: false };
    const dynamic = generateDynamicValue(name);
    if (dynamic !== undefined) return { value: dynamic, scope: "dynamic", isLive: false };
    return null;
  };
  return {
    variables: active.variables,
    variableInfo: active.variableInfo,
    folderVariables,
    resolveVariable,
    rootCollectionId: active.rootCollectionId,
    activeGlobalEnv: active.globalEnv,
    activeCollectionEnv: active.collectionEnv,
  };
}
