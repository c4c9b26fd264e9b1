import { useCallback, useMemo } from "react";
import type { Layout } from "react-resizable-panels";

const PREFIX = "korvane-panels";

/** The local-storage key of one panel group: prefix, group id and panel ids, joined by colons. */
export function panelLayoutKey(groupId: string, panelIds: readonly string[]): string {
  return [PREFIX, groupId, ...panelIds].join(":");
}

/**
 * The stored sizes of a group, or undefined so the panels' defaults apply.
 * Anything but an object giving a finite size to exactly these panels is
 * ignored: a damaged entry must not keep the window from opening.
 */
export function readPanelLayout(groupId: string, panelIds: readonly string[], storage: Storage | undefined = safeLocalStorage()): Layout | undefined {
  let text: string | null;
  try {
    text = storage?.getItem(panelLayoutKey(groupId, panelIds)) ?? null;
  } catch {
    return undefined;
  }
  if (text === null) return undefined;
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return undefined;
  }
  if (typeof parsed !== "object" || parsed === null || Array.isArray(parsed)) return undefined;
  const record = parsed as Record<string, unknown>;
  if (Object.keys(record).length !== panelIds.length) return undefined;
  const layout: Layout = {};
  for (const id of panelIds) {
    const size = record[id];
    if (typeof size !== "number" || !Number.isFinite(size) || size < 0 || size > 100) return undefined;
    layout[id] = size;
  }
  return layout;
}

export function writePanelLayout(groupId: string, panelIds: readonly string[], layout: Layout, storage: Storage | undefined = safeLocalStorage()): void {
  try {
    storage?.setItem(panelLayoutKey(groupId, panelIds), JSON.stringify(layout));
  } catch {
    // A full or refused storage only costs the remembered sizes.
  }
}

function safeLocalStorage(): Storage | undefined {
  try {
    return globalThis.localStorage;
  } catch {
    return undefined;
  }
}

/** The initial layout and the end-of-drag handler of one remembered panel group. */
export function useRememberedLayout(groupId: string, panelIds: readonly string[]) {
  const joined = panelIds.join(":");
  // Read once per group: the stored sizes are only the initial layout.
  const defaultLayout = useMemo(() => readPanelLayout(groupId, joined.split(":")), [groupId, joined]);
  const onLayoutChanged = useCallback((layout: Layout) => writePanelLayout(groupId, joined.split(":"), layout), [groupId, joined]);
  return { defaultLayout, onLayoutChanged };
}
