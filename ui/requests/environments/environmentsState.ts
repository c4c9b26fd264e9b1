import type { KeyValueEntry } from "../../foundation/model";
import type { EnvironmentRecord } from "./environmentTypes";

export type EnvironmentManagerScope = "global" | "collection";

export interface EnvironmentsState {
  /** The workspace's global environments, in list order. */
  globalEnvironments: EnvironmentRecord[];
  /** Collection id → its environments, in list order. */
  collectionEnvironments: Record<string, EnvironmentRecord[]>;
  activeGlobalEnvironmentId: string | null;
  /** Collection id → chosen environment id, or null. */
  activeCollectionEnvironmentIds: Record<string, string | null>;
  /** The environment open in the manager's editor. */
  selectedEnvironmentId: string | null;
  managerScope: EnvironmentManagerScope;
  managerCollectionId: string | null;
  /** Unsaved edits of an environment's variables; they replace its stored list wherever variables resolve. */
  liveVariablesByEnvId: Record<string, KeyValueEntry[]>;
  /** An `environments/fetch` is running. */
  loading: boolean;
  /** The manager's editor holds unsaved changes. */
  dirty: boolean;
}

export function environmentsInitialState(): EnvironmentsState {
  return {
    globalEnvironments: [],
    collectionEnvironments: {},
    activeGlobalEnvironmentId: null,
    activeCollectionEnvironmentIds: {},
    selectedEnvironmentId: null,
    managerScope: "global",
    managerCollectionId: null,
    liveVariablesByEnvId: {},
    loading: false,
    dirty: false,
  };
}
