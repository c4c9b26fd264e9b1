import type { RequestDraft } from "../../foundation/model";
import { projectDraftEdited, updateDraft, updateTab, type AppDispatch } from "../../foundation/store";

/**
 * The editor's one write path: the draft changes and the tab is marked unsaved (and retitled on a new name).
 * A tab already marked is not marked again: each dispatch runs every reducer and every subscribed selector,
 * and a key typed into a field would pay for two.
 */
export function applyDraftChanges(dispatch: AppDispatch, tabId: string, changes: Partial<RequestDraft>): void {
  dispatch((inner, getState) => {
    inner(updateDraft({ tabId, changes }));
    const tab = getState().tabs.tabs.find((candidate) => candidate.id === tabId);
    if (tab?.unsaved !== true) inner(updateTab({ id: tabId, changes: { unsaved: true } }));
    if (typeof changes.name === "string" && changes.name !== "" && tab?.title !== changes.name) {
      inner(updateTab({ id: tabId, changes: { title: changes.name } }));
    }
    // A project folder's tab is saved again once the typing stops; only then is it asked.
    if (getState().collections.sourceMode === "filesystem") inner(projectDraftEdited(tabId));
  });
}
