import { createWebviewWindow, getWindow, isDesktopHost } from "../../foundation/host";
import { getWorkspaceById, workspaceWindowTitle } from "../../foundation/workspaces";

export const WORKSPACE_WINDOW_FAILED = "Failed to open workspace window";

export function workspaceWindowLabel(id: string): string {
  return `workspace-${id}`;
}

/** The page's origin and path with only the workspace's id as query. */
export function workspaceWindowUrl(id: string, location: Pick<Location, "origin" | "pathname"> = globalThis.location): string {
  return `${location.origin}${location.pathname}?workspaceId=${encodeURIComponent(id)}`;
}

/**
 * Opens the window that shows one workspace, or brings forward the one that
 * already does. Outside the host the page opens in a named browser window.
 */
export async function openWorkspaceWindow(id: string): Promise<void> {
  if (!isDesktopHost()) {
    const url = new URL(globalThis.location.href);
    url.searchParams.set("workspaceId", id);
    globalThis.open?.(url.toString(), `korvane-ws-${id}`);
    return;
  }

  const label = workspaceWindowLabel(id);
  const existing = await getWindow(label);
  if (existing) {
    await existing.setFocus();
    return;
  }

  const workspace = await getWorkspaceById(id).catch(() => null);
  const title = workspace ? workspaceWindowTitle(workspace.name) : "Korvane";
  try {
    // The host answers once the window exists and rejects with its error text when it cannot make it.
    await createWebviewWindow({
      label,
      url: workspaceWindowUrl(id),
      title,
      width: 1400,
      height: 900,
      minWidth: 900,
      minHeight: 600,
      decorations: false,
      center: true,
      focus: true,
    });
  } catch (reason) {
    throw new Error(typeof reason === "string" && reason !== "" ? reason : WORKSPACE_WINDOW_FAILED);
  }
}
