import { VARIABLE_SCOPES, type VariableScopes } from "../variables";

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
