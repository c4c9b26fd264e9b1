import { getCurrentWindow, isDesktopHost } from "../host";

export function workspaceWindowTitle(name: string): string {
  return `Korvane — ${name}`;
}

/** Titles the window after its workspace; outside the host only the document is titled. */
export async function setWorkspaceWindowTitle(name: string): Promise<void> {
  const title = workspaceWindowTitle(name);
  if (typeof document !== "undefined") document.title = title;
  if (!isDesktopHost()) return;
  try {
    await getCurrentWindow().setTitle(title);
  } catch (reason) {
    console.warn(`[korvane] The window title could not be set: ${String(reason)}`);
  }
}
