import { createKeyValueRow, type KeyValueEntry } from "../../foundation/model";
import { warnOnFailure, type AppDispatch, type RootState } from "../../foundation/store";
import { normalizeCookieDomain, upsertJarCookie } from "../cookies";
import { saveEnvironment, setLiveEnvironmentVariables, type EnvironmentRecord } from "../environments";
import type { ScriptCookieChange, ScriptVariableChange } from "../scriptRunner";
import { effectiveEnvironmentVariables, variableValueText } from "../variables";
import { hostOf } from "./scriptCookies";

const PERSISTED_SCOPES = new Set(["environment", "global", "collection"]);

function activeEnvironments(state: RootState, rootCollectionId: string | null): { global: EnvironmentRecord | null; collection: EnvironmentRecord | null } {
  const environments = state.environments;
  const globalId = environments.activeGlobalEnvironmentId ?? null;
  const global = globalId === null ? null : (environments.globalEnvironments.find((environment) => environment.id === globalId) ?? null);
  if (rootCollectionId === null) return { global, collection: null };
  const choices = environments.activeCollectionEnvironmentIds ?? {};
  const activeId = Object.hasOwn(choices, rootCollectionId) ? choices[rootCollectionId] : null;
  const listed = Object.hasOwn(environments.collectionEnvironments, rootCollectionId) ? environments.collectionEnvironments[rootCollectionId] : [];
  const collection = activeId == null ? null : (listed.find((environment) => environment.id === activeId) ?? null);
  return { global, collection };
}

/**
 * Writes the scripts' environment, global and collection variable changes into
 * the active environments, one environment at a time; a change with no
 * environment to go to is dropped. Local and folder changes end with the send.
 */
export async function persistScriptVariableChanges(
  dispatch: AppDispatch,
  getState: () => RootState,
  changes: readonly ScriptVariableChange[],
  rootCollectionId: string | null,
): Promise<void> {
  if (!changes.some((change) => PERSISTED_SCOPES.has(change.scope) && !change.unset)) return;
  const { global, collection } = activeEnvironments(getState(), rootCollectionId);
  const environmentOf = (change: ScriptVariableChange) => (change.scope === "global" ? global : change.scope === "collection" ? collection : (collection ?? global));
  const groups = new Map<string, { environment: EnvironmentRecord; values: Map<string, string> }>();
  for (const change of changes) {
    // A name the script unset keeps its stored value: what the script set before the unset is not written.
    if (change.unset) {
      for (const group of groups.values()) if (change.scope === "local" || group.environment.id === environmentOf(change)?.id) group.values.delete(change.key);
      continue;
    }
    if (!PERSISTED_SCOPES.has(change.scope)) continue;
    const environment = environmentOf(change);
    if (!environment) continue;
    let group = groups.get(environment.id);
    if (!group) {
      group = { environment, values: new Map() };
      groups.set(environment.id, group);
    }
    group.values.set(change.key, variableValueText(change.value));
  }
  for (const { environment, values } of groups.values()) {
    // Live rows hold the editor's unsaved edits; they are saved together with the scripts' changes.
    const live = getState().environments.liveVariablesByEnvId;
    const rows: KeyValueEntry[] = effectiveEnvironmentVariables(environment, live).map((row) => ({ ...row }));
    for (const [key, value] of values) {
      const row = rows.find((candidate) => candidate.key === key);
      if (row) {
        row.value = value;
        row.enabled = true;
      } else {
        rows.push({ ...createKeyValueRow(), key, value, enabled: true });
      }
    }
    dispatch(setLiveEnvironmentVariables({ envId: environment.id, variables: rows }));
    // A failed save leaves the rows as an unsaved edit of the environment.
    await dispatch(saveEnvironment({ id: environment.id, variables: rows })).then(warnOnFailure);
  }
}

/** Puts the scripts' cookie changes into the jar for the URL's host with path "/", one after another. */
export async function persistScriptCookieChanges(dispatch: AppDispatch, url: string, changes: readonly ScriptCookieChange[]): Promise<void> {
  if (changes.length === 0) return;
  const host = hostOf(url);
  if (host === null) return;
  for (const change of changes) {
    await dispatch(upsertJarCookie({ domain: normalizeCookieDomain(host), name: change.name, value: change.value, path: "/" })).then(warnOnFailure);
  }
}
