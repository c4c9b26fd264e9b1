// The naming rules of environments within one scope (a workspace's globals, or one collection's).

export const ENVIRONMENT_NOT_FOUND = "Environment not found";

/** The message of a name already used in the scope. */
export function environmentClashMessage(name: string): string {
  return `Environment "${name}" already exists in this scope`;
}

/** The name of a copy: "Dev Copy", then "Dev Copy 2", "Dev Copy 3"… while a name is taken. */
export async function nextCopyName(sourceName: string, isTaken: (name: string) => Promise<boolean>): Promise<string> {
  let candidate = `${sourceName} Copy`;
  for (let n = 2; await isTaken(candidate); n += 1) candidate = `${sourceName} Copy ${n}`;
  return candidate;
}
