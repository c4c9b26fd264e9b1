import type { RequestDraft } from "../../foundation/model";
import { autoSaveTabIfFilesystem } from "../../foundation/projectSync";
import { updateDraft, updateTab, type AppDispatch } from "../../foundation/store";

/** The editor's one write path: the draft changes and the tab is marked unsaved (and retitled on a new name). */
export function applyDraftChanges(dispatch: AppDispatch, tabId: string, changes: Partial<RequestDraft>): void {
  dispatch(updateDraft({ tabId, changes }));
  dispatch(updateTab({ id: tabId, changes: { unsaved: true } }));
  if (typeof changes.name === "string" && changes.name !== "") {
    dispatch(updateTab({ id: tabId, changes: { title: changes.name } }));
  }
  dispatch(autoSaveTabIfFilesystem(tabId));
}
