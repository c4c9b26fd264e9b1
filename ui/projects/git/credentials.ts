import { credentialsClient } from "../../foundation/host";
import { credentialOrigin, mayCarryCredentials } from "./remoteUrl";

// The saved HTTPS credentials: one entry of the operating system's credential
// store, reached through the host, and a copy in memory for the life of the
// page. They are written nowhere else.

export interface GitAuthCredentials {
  /** Never empty once saved: "git" stands for an empty user name. */
  username: string;
  password: string;
  /** "scheme://host[:port]" they were saved for; they are offered to no other. */
  origin: string;
}

let cache: GitAuthCredentials | null = null;

/** The saved credentials, from memory once read; null while none are saved (the store is asked again each time). */
export async function getGitAuthCredentials(): Promise<GitAuthCredentials | null> {
  if (cache) return cache;
  let stored: Awaited<ReturnType<typeof credentialsClient.get>>;
  try {
    stored = await credentialsClient.get();
  } catch {
    return null;
  }
  if (!stored || !stored.password) return null;
  cache = { username: stored.username || "git", password: stored.password, origin: stored.origin ?? "" };
  return cache;
}

/** Saves the credentials for their origin, or with null forgets them. Store failures are ignored; memory keeps the new value. */
export async function setGitAuthCredentials(credentials: GitAuthCredentials | null): Promise<void> {
  if (!credentials) {
    cache = null;
    await credentialsClient.remove().catch(() => undefined);
    return;
  }
  cache = { username: credentials.username.trim() || "git", password: credentials.password, origin: credentials.origin };
  await credentialsClient.set(cache).catch(() => undefined);
}

/** The saved credentials when they may be sent to this remote: its own origin, over HTTPS or to this machine. */
export async function credentialsForRemote(url: string): Promise<GitAuthCredentials | null> {
  const saved = await getGitAuthCredentials();
  if (!saved || !mayCarryCredentials(url)) return null;
  return saved.origin !== "" && saved.origin === credentialOrigin(url) ? saved : null;
}

export interface GitAuth {
  username?: string;
  password?: string;
  cancel?: boolean;
}

/** The library's auth callback: the saved user name and password for the remote asked about, or nothing. */
export function createOnAuth(): (url: string, auth?: GitAuth) => Promise<GitAuth | undefined> {
  return async (url) => {
    const saved = await credentialsForRemote(url);
    return saved ? { username: saved.username, password: saved.password } : undefined;
  };
}

/** The library's callback after refused credentials: give up instead of asking again. */
export function createOnAuthFailure(): (url: string, auth?: GitAuth) => Promise<GitAuth> {
  return async () => ({ cancel: true });
}
