import type { ZelkKv } from "./schemas";

/** Splits variables for writing: secret values blanked in `publicVars`, kept in `secretVars`. */
export function stripSecretVariables(variables: readonly ZelkKv[]): { publicVars: ZelkKv[]; secretVars: ZelkKv[] } {
  const publicVars = variables.map((variable) => (variable.secret === true ? { ...variable, value: "", secret: true } : { ...variable }));
  const secretVars = variables.filter((variable) => variable.secret === true).map((variable) => ({ ...variable }));
  return { publicVars, secretVars };
}

/** Joins them again on reading; everything from the secrets file is marked secret. */
export function mergeSecretOverlay(publicVars: readonly ZelkKv[], secretVars: readonly ZelkKv[]): ZelkKv[] {
  const byKey = new Map<string, ZelkKv>();
  for (const variable of publicVars) byKey.set(variable.key, { ...variable });
  for (const secret of secretVars) {
    const known = byKey.get(secret.key);
    byKey.set(secret.key, known ? { ...known, value: secret.value, secret: true } : { ...secret, secret: true });
  }
  return [...byKey.values()];
}
