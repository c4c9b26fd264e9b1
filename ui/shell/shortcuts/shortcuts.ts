import {
  clearResponse,
  clearScriptExecution,
  closeTab,
  openRequest,
  removeDraft,
  setActiveTab,
  updateDraft,
  updateTab,
  warnOnFailure,
  type AppDispatch,
  type RootState,
  type TabRecord,
} from "../../foundation/store";
import { saveActiveTab } from "../../projects/sync";
import { closeRunner } from "../../runner";
import { createRequestDraft, type RequestDraft } from "../../foundation/model";
import { closeSettingsDraft, saveCollectionSettings, selectSettingsDraft, type CollectionSettingsState } from "../../requests/folderSettings";
import { prettyJson } from "../../requests/payload";
import { mayCloseTab } from "../tabs/discardConsent";

/** The parts of a key event the shortcuts look at. */
export interface ShortcutKey {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
  /** The physical key; Alt changes what `key` reads on some layouts. */
  code?: string;
  target: EventTarget | null;
}

/** What the shortcuts read of the store. */
export interface ShortcutState {
  tabs: TabRecord[];
  activeTabId: string | null;
  drafts: Record<string, Pick<RequestDraft, "bodyType" | "body"> | undefined>;
  runnerTabId: string | null;
  settingsDraft: { tabId: string; dirty: boolean } | null;
  /** Tabs whose request is on its way. */
  sending: Record<string, boolean | undefined>;
}

export type ShortcutRun = (dispatch: AppDispatch) => void;

export function settingsDraftOf(state: RootState): CollectionSettingsState["draft"] {
  return selectSettingsDraft(state);
}

export function shortcutStateOf(state: RootState): ShortcutState {
  const draft = settingsDraftOf(state);
  return {
    tabs: state.tabs.tabs,
    activeTabId: state.tabs.activeTabId,
    drafts: state.request.drafts,
    runnerTabId: state.runner.tabId ?? null,
    settingsDraft: draft ? { tabId: draft.tabId, dirty: draft.dirty } : null,
    sending: state.response.loading,
  };
}

// The send pipeline loads on first use, as the request editor's button does.
const loadSendPipeline = () => import("../../requests/send");

export function sendRequestTab(dispatch: AppDispatch, tabId: string): void {
  void loadSendPipeline().then(
    ({ sendRequest }) => dispatch(sendRequest(tabId)),
    (error: unknown) => console.error("[korvane] the send pipeline could not load:", error),
  );
}

/** Whether a key event's target is a text field or a list box, where Ctrl+W belongs to the control. */
export function isEditableTarget(target: EventTarget | null): boolean {
  const tag = (target as { tagName?: unknown } | null)?.tagName;
  return tag === "INPUT" || tag === "TEXTAREA" || tag === "SELECT";
}

/** Closes a request tab together with everything kept for it. */
export function closeRequestTab(dispatch: AppDispatch, tabId: string): void {
  dispatch(closeTab(tabId));
  dispatch(removeDraft(tabId));
  dispatch(clearResponse(tabId));
  dispatch(clearScriptExecution(tabId));
}

export function openNewRequestTab(dispatch: AppDispatch): void {
  void dispatch(openRequest({ request: createRequestDraft(), forceNew: true })).then(warnOnFailure);
}

/**
 * The action a window-wide key stands for in the given state, or null when the
 * key is not a shortcut there and must go on to the focused control.
 */
export function shortcutFor(event: ShortcutKey, state: ShortcutState): ShortcutRun | null {
  const ctrl = event.ctrlKey || event.metaKey;
  const key = event.key.length === 1 ? event.key.toLowerCase() : event.key;
  const { tabs, activeTabId } = state;
  const active = tabs.find((tab) => tab.id === activeTabId) ?? null;
  const kind = active ? (active.kind ?? "request") : null;
  const inField = isEditableTarget(event.target);

  if (!ctrl && event.altKey && event.shiftKey && (key === "f" || event.code === "KeyF")) {
    const draft = active && kind === "request" ? state.drafts[active.id] : undefined;
    if (!active || !draft || draft.bodyType !== "json") return null;
    const id = active.id;
    const body = prettyJson(draft.body);
    return (dispatch) => {
      if (body === draft.body) return;
      dispatch(updateDraft({ tabId: id, changes: { body } }));
      dispatch(updateTab({ id, changes: { unsaved: true } }));
    };
  }

  if (ctrl && key === "Tab" && tabs.length > 0) {
    const index = tabs.findIndex((tab) => tab.id === activeTabId);
    const next = event.shiftKey
      ? index < 0 ? tabs.length - 1 : (index - 1 + tabs.length) % tabs.length
      : index < 0 ? 0 : (index + 1) % tabs.length;
    const id = tabs[next].id;
    return (dispatch) => dispatch(setActiveTab(id));
  }
  if (!ctrl || !active && key !== "n") {
    return null;
  }

  if (active && kind === "runner") {
    if (key !== "w" || inField) return null;
    const id = active.id;
    const ownsSession = state.runnerTabId === id;
    return (dispatch) => {
      if (!mayCloseTab(active)) return;
      if (ownsSession) dispatch(closeRunner());
      dispatch(closeTab(id));
    };
  }
  if (active && kind === "git") {
    if (key !== "w" || inField) return null;
    const id = active.id;
    return (dispatch) => {
      if (mayCloseTab(active)) dispatch(closeTab(id));
    };
  }
  if (active && kind === "collection") {
    if (key === "s" && state.settingsDraft?.dirty) return (dispatch) => void dispatch(saveCollectionSettings()).then(warnOnFailure);
    if (key !== "w" || inField) return null;
    const id = active.id;
    const ownsDraft = state.settingsDraft?.tabId === id;
    return (dispatch) => {
      if (!mayCloseTab(active)) return;
      if (ownsDraft) dispatch(closeSettingsDraft());
      dispatch(closeTab(id));
    };
  }

  // A request tab, or no tab at all. Ctrl+Enter is taken here, before any
  // control: a code editor would otherwise make it a line break.
  if (active && key === "Enter") {
    if (state.drafts[active.id] === undefined) return null;
    const id = active.id;
    return (dispatch) => {
      if (state.sending[id] !== true) sendRequestTab(dispatch, id);
    };
  }
  if (active && key === "s") {
    if (state.drafts[active.id] === undefined) return null;
    const id = active.id;
    return (dispatch) => void dispatch(saveActiveTab(id)).then(warnOnFailure);
  }
  if (active && key === "w") {
    if (inField) return null;
    const id = active.id;
    return (dispatch) => {
      if (mayCloseTab(active)) closeRequestTab(dispatch, id);
    };
  }
  if (key === "n") return openNewRequestTab;
  return null;
}
