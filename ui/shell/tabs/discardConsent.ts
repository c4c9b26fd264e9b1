import type { TabRecord } from "../../foundation/store";

export const discardChangesQuestion = (title: string): string => `Discard unsaved changes to ${title}?`;

/**
 * Whether the tab may close now. Closing drops the tab's draft for good, so a
 * tab with unsaved changes closes only when the user agrees in the window's
 * confirmation box.
 */
export function mayCloseTab(tab: Pick<TabRecord, "title" | "unsaved">): boolean {
  return !tab.unsaved || window.confirm(discardChangesQuestion(tab.title));
}
