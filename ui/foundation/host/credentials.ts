import { invoke } from "./core";

// The host's credential store: one entry holding the saved git HTTPS
// credentials. The secret lives there only; the page keeps it in memory.

export interface StoredGitCredentials {
  username: string;
  password: string;
  /** The origin the credentials were saved for; absent in an entry that names none. */
  origin?: string;
}

/** The saved entry, or null when none is saved, its password is empty or the store cannot be read. */
export const get = () => invoke<StoredGitCredentials | null>("plugin:credentials|get", {});

/** Replaces the entry; rejects with the store's reason when it refuses. */
export const set = (credentials: StoredGitCredentials) => invoke<null>("plugin:credentials|set", { ...credentials }).then(() => undefined);

/** Deletes the entry; deleting nothing succeeds. */
export const remove = () => invoke<null>("plugin:credentials|delete", {}).then(() => undefined);
