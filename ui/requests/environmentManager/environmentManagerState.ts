import type { KeyValueEntry } from "../../foundation/model";
import type { RootState } from "../../foundation/store";
import { environmentsInitialState, type EnvironmentRecord, type EnvironmentsState } from "../environments";

const NOT_LOADED = environmentsInitialState();

/** The slice under its own type; a store that was built without it reads as empty. */
export function selectEnvironmentsState(state: RootState): EnvironmentsState {
  const slice = (state as unknown as { environments?: Partial<EnvironmentsState> }).environments;
  return slice && Array.isArray(slice.globalEnvironments) ? (slice as EnvironmentsState) : NOT_LOADED;
}

export const BASE_ENVIRONMENT_NAME = "New Environment";

/** "New Environment", then "New Environment 2", "New Environment 3"… while the list holds that exact name. */
export function defaultEnvironmentName(environments: readonly Pick<EnvironmentRecord, "name">[]): string {
  const taken = new Set(environments.map((environment) => environment.name));
  let candidate = BASE_ENVIRONMENT_NAME;
  for (let n = 2; taken.has(candidate); n += 1) candidate = `${BASE_ENVIRONMENT_NAME} ${n}`;
  return candidate;
}

/** Rows that take part in resolution: enabled, with a key. */
export function countVariables(variables: readonly KeyValueEntry[]): number {
  return variables.filter((entry) => entry.enabled && entry.key !== "").length;
}

export function variableCountText(count: number): string {
  return `${count} variable${count === 1 ? "" : "s"}`;
}
