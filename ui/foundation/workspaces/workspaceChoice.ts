import { ACTIVE_WORKSPACE_KEY, DEFAULT_WORKSPACE_ID, WORKSPACE_ID_PARAM } from "../db";

/** The trimmed `workspaceId` of the window's address, or null. */
export function workspaceIdFromUrl(search: string = globalThis.location?.search ?? ""): string | null {
  try {
    const id = new URLSearchParams(search).get(WORKSPACE_ID_PARAM)?.trim();
    return id ? id : null;
  } catch {
    return null;
  }
}

/** The workspace a window last showed; null when storage cannot be read. */
export function readActiveWorkspaceId(): string | null {
  try {
    const id = globalThis.localStorage.getItem(ACTIVE_WORKSPACE_KEY);
    return id ? id : null;
  } catch {
    return null;
  }
}

export function storeActiveWorkspaceId(id: string): void {
  try {
    globalThis.localStorage.setItem(ACTIVE_WORKSPACE_KEY, id);
  } catch {
    // Remembering is a convenience; the window works without it.
  }
}

/**
 * A window's first workspace: the address's when listed, else the remembered
 * one when listed, else the default, else the first listed.
 */
export function pickInitialWorkspaceId(listedIds: string[], urlId: string | null = workspaceIdFromUrl()): string {
  const listed = new Set(listedIds);
  const remembered = readActiveWorkspaceId();
  if (urlId && listed.has(urlId)) return urlId;
  if (remembered && listed.has(remembered)) return remembered;
  if (listed.has(DEFAULT_WORKSPACE_ID)) return DEFAULT_WORKSPACE_ID;
  return listedIds[0] ?? DEFAULT_WORKSPACE_ID;
}
