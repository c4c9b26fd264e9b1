import { setVariable } from "./variableMap";

/** The variable scopes, highest precedence first. */
export const VARIABLE_SCOPES = ["local", "folder", "collection", "environment", "workspace", "global", "system"] as const;

export type VariableScope = (typeof VARIABLE_SCOPES)[number];

/** One flat map (name → value) per scope; values are as scripts stored them. */
export type VariableScopes = Record<VariableScope, Record<string, unknown>>;

/** One flat map in which a name takes the value of the highest scope that defines it. */
export function flattenScopes(scopes: Partial<VariableScopes>): Record<string, unknown> {
  const flat: Record<string, unknown> = {};
  for (let index = VARIABLE_SCOPES.length - 1; index >= 0; index -= 1) {
    const scope = scopes[VARIABLE_SCOPES[index]];
    if (!scope) continue;
    for (const name of Object.keys(scope)) setVariable(flat, name, scope[name]);
  }
  return flat;
}
