import { useEffect } from "react";
import { useAppDispatch, useAppSelector } from "../../foundation/store";
import { settingsDraftOf, shortcutFor, type ShortcutState } from "./shortcuts";

/**
 * One key listener on the window, in the capture phase so it runs before the
 * focused control. It is replaced whenever what it reads changes, so it always
 * acts on the current state.
 */
export function useGlobalShortcuts(): void {
  const dispatch = useAppDispatch();
  const tabs = useAppSelector((state) => state.tabs.tabs);
  const activeTabId = useAppSelector((state) => state.tabs.activeTabId);
  const drafts = useAppSelector((state) => state.request.drafts);
  const runnerTabId = useAppSelector((state) => state.runner.tabId);
  const settingsDraft = useAppSelector(settingsDraftOf);

  useEffect(() => {
    const snapshot: ShortcutState = {
      tabs,
      activeTabId,
      drafts,
      runnerTabId,
      settingsDraft: settingsDraft ? { tabId: settingsDraft.tabId, dirty: settingsDraft.dirty } : null,
    };
    const onKeyDown = (event: KeyboardEvent) => {
      const run = shortcutFor(event, snapshot);
      if (!run) return;
      event.preventDefault();
      event.stopPropagation();
      run(dispatch);
    };
    window.addEventListener("keydown", onKeyDown, true);
    return () => window.removeEventListener("keydown", onKeyDown, true);
  }, [dispatch, tabs, activeTabId, drafts, runnerTabId, settingsDraft]);
}
