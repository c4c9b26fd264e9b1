import { VARIABLE_SCOPES, setVariable, type VariableScopes } from "../variables";
import type { ScriptVariableChange } from "./scriptTypes";

export { VARIABLE_SCOPES, flattenScopes, type VariableScope, type VariableScopes } from "../variables";

/** Every scope present and empty. */
export function emptyScopes(): VariableScopes {
  return Object.fromEntries(VARIABLE_SCOPES.map((scope) => [scope, {}])) as VariableScopes;
}

/**
 * The scope map the scripts get for a send: the flat map as both the
 * environment and the global scope, the other scopes empty.
 */
export function scopesFromVariables(variables: Readonly<Record<string, unknown>>): VariableScopes {
  const scopes = emptyScopes();
  // Spread copies own enumerable keys only, and defines them, so "__proto__" stays a plain entry.
  scopes.environment = { ...variables };
  scopes.global = { ...variables };
  return scopes;
}

/** A deep enough copy that a stage's changes never reach the caller's maps. */
export function copyScopes(scopes: VariableScopes): VariableScopes {
  const copy = emptyScopes();
  for (const scope of VARIABLE_SCOPES) copy[scope] = { ...scopes[scope] };
  return copy;
}

/** The scopes after one reported change: a set in its scope, an unset out of its scope (out of all for "local"). */
export function applyVariableChange(scopes: VariableScopes, change: ScriptVariableChange): VariableScopes {
  const next = { ...scopes };
  if (change.unset) {
    const names = change.scope === "local" ? VARIABLE_SCOPES : [change.scope];
    for (const scope of names) {
      if (!Object.hasOwn(next[scope], change.key)) continue;
      next[scope] = { ...next[scope] };
      delete next[scope][change.key];
    }
    return next;
  }
  next[change.scope] = { ...next[change.scope] };
  setVariable(next[change.scope], change.key, change.value);
  return next;
}
