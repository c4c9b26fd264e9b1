import { requestRowToDraft } from "../../foundation/db";
import type { RequestDraft, RequestRecord, TabRecord } from "../../foundation/model";
import { clearResponse, isRequestTab, setDraft, updateTab, type AppDispatch } from "../../foundation/store";
import { projectLayer } from "./hostLayer";

export interface TabReloadUpdate {
  tabId: string;
  draft: RequestDraft;
  title: string;
}

export interface DiskReloadPlan {
  updates: TabReloadUpdate[];
  /** Request tabs whose unsaved edits were kept. */
  diskChangedUnsavedTabIds: string[];
  /** Requests that no longer exist. */
  missingRequestIds: string[];
  /** The reloaded tabs, whose responses no longer match their drafts. */
  clearResponseTabIds: string[];
}

export interface DiskReloadInput {
  tabs: TabRecord[];
  previousRequestIds: string[];
  requests: RequestRecord[];
}

/**
 * What a reload from disk does to the open tabs: every clean request tab is
 * reloaded from its row, every tab with unsaved edits keeps its draft and is
 * flagged, and requests gone from disk are listed.
 */
export function planDiskReload({ tabs, previousRequestIds, requests }: DiskReloadInput): DiskReloadPlan {
  const rows = new Map(requests.map((row) => [row.id, row]));
  const plan: DiskReloadPlan = { updates: [], diskChangedUnsavedTabIds: [], missingRequestIds: [], clearResponseTabIds: [] };
  const missing = new Set<string>();
  for (const tab of tabs) {
    if (!isRequestTab(tab) || !tab.requestId) continue;
    const row = rows.get(tab.requestId);
    if (!row) {
      if (!tab.unsaved) missing.add(tab.requestId);
      continue;
    }
    if (tab.unsaved) {
      plan.diskChangedUnsavedTabIds.push(tab.id);
      continue;
    }
    plan.updates.push({ tabId: tab.id, draft: requestRowToDraft(row), title: row.name });
    plan.clearResponseTabIds.push(tab.id);
  }
  for (const id of previousRequestIds) if (!rows.has(id)) missing.add(id);
  plan.missingRequestIds = [...missing];
  return plan;
}

/** Like `planDiskReload`, but every request tab is reloaded, unsaved edits included. */
export function planFullTabReload({ tabs, requests }: Omit<DiskReloadInput, "previousRequestIds">): Omit<DiskReloadPlan, "diskChangedUnsavedTabIds"> {
  const rows = new Map(requests.map((row) => [row.id, row]));
  const plan: Omit<DiskReloadPlan, "diskChangedUnsavedTabIds"> = { updates: [], missingRequestIds: [], clearResponseTabIds: [] };
  for (const tab of tabs) {
    if (!isRequestTab(tab) || !tab.requestId) continue;
    const row = rows.get(tab.requestId);
    if (!row) {
      plan.missingRequestIds.push(tab.requestId);
      continue;
    }
    plan.updates.push({ tabId: tab.id, draft: requestRowToDraft(row), title: row.name });
    plan.clearResponseTabIds.push(tab.id);
  }
  return plan;
}

/** The reloaded tabs take their drafts from the latest read, which their autosaves compare with from now on. */
export function applyTabReload(dispatch: AppDispatch, plan: Pick<DiskReloadPlan, "updates" | "clearResponseTabIds">): void {
  projectLayer().releaseDraftBases(plan.updates.map((update) => update.tabId));
  for (const { tabId, draft, title } of plan.updates) {
    dispatch(setDraft({ tabId, request: draft }));
    dispatch(updateTab({ id: tabId, changes: { title, unsaved: false, requestId: draft.id } }));
  }
  for (const tabId of plan.clearResponseTabIds) dispatch(clearResponse(tabId));
}
