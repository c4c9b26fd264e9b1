import { useEffect } from "react";
import { useStore } from "react-redux";
import { guardWindowClose } from "../../foundation/host";
import type { RootState, TabRecord } from "../../foundation/store";
import { discardChangesQuestion } from "./discardConsent";

/** The question closing the window asks, or null when no tab holds unsaved edits. */
export function closeWindowQuestion(tabs: readonly Pick<TabRecord, "title" | "unsaved">[]): string | null {
  const unsaved = tabs.filter((tab) => tab.unsaved);
  if (unsaved.length === 0) return null;
  return unsaved.length === 1 ? discardChangesQuestion(unsaved[0].title) : `Discard unsaved changes to ${unsaved.length} tabs?`;
}

/**
 * Whether the window may close now. Closing drops every tab's draft for good,
 * so while any tab holds unsaved edits it closes only when the user agrees.
 */
export function mayCloseWindow(tabs: readonly Pick<TabRecord, "title" | "unsaved">[]): boolean {
  const question = closeWindowQuestion(tabs);
  return question === null || window.confirm(question);
}

/** Asks before the window closes (its close button, the window manager's, a close command). */
export function useWindowCloseConsent(): void {
  const store = useStore<RootState>();
  useEffect(() => guardWindowClose(() => mayCloseWindow(store.getState().tabs.tabs)), [store]);
}
