import { ScrollArea as ScrollAreaPrimitive } from "radix-ui";
import { Plus } from "lucide-react";
import { useEffect, useRef, type SyntheticEvent } from "react";
import { shallowEqual } from "react-redux";
import { ScrollAreaScrollbar } from "../../foundation/kit";
import { closeRunner } from "../../runner";
import { pinTab, setActiveTab, useAppDispatch, useAppSelector, type TabRecord } from "../../foundation/store";
import { closeSettingsDraft } from "../../requests/folderSettings";
import { closeRequestTab, openNewRequestTab, settingsDraftOf } from "../shortcuts/shortcuts";
import { mayCloseTab } from "./discardConsent";
import { TabItem } from "./TabItem";
import { tabBadgeLabel } from "./tabBadgeLabel";

/**
 * A wheel turn scrolls the strip sideways while it overflows; at either end
 * the turn is left to the page. Gives whether the event was used.
 */
export function scrollStripByWheel(viewport: HTMLElement, event: Pick<WheelEvent, "deltaX" | "deltaY" | "preventDefault">): boolean {
  const limit = viewport.scrollWidth - viewport.clientWidth;
  if (limit <= 0) return false;
  const delta = Math.abs(event.deltaX) > Math.abs(event.deltaY) ? event.deltaX : event.deltaY;
  if (delta === 0) return false;
  const next = Math.min(limit, Math.max(0, viewport.scrollLeft + delta));
  if (next === viewport.scrollLeft) return false;
  event.preventDefault();
  viewport.scrollLeft = next;
  return true;
}

export function TabStrip() {
  const dispatch = useAppDispatch();
  const tabs = useAppSelector((state) => state.tabs.tabs);
  const activeTabId = useAppSelector((state) => state.tabs.activeTabId);
  // The badges need each draft's method only; a key typed into a draft leaves this list equal.
  const methods = useAppSelector((state) => state.tabs.tabs.map((tab) => state.request.drafts[tab.id]?.method), shallowEqual);
  const runnerTabId = useAppSelector((state) => state.runner.tabId);
  const settingsTabId = useAppSelector((state) => settingsDraftOf(state)?.tabId ?? null);
  const viewport = useRef<HTMLDivElement>(null);

  useEffect(() => {
    const element = viewport.current;
    if (!element) return;
    const onWheel = (event: WheelEvent) => scrollStripByWheel(element, event);
    element.addEventListener("wheel", onWheel, { passive: false });
    return () => element.removeEventListener("wheel", onWheel);
  }, []);

  useEffect(() => {
    if (!activeTabId) return;
    const element = viewport.current?.querySelector(`[data-tab-id="${CSS.escape(activeTabId)}"]`);
    element?.scrollIntoView?.({ block: "nearest", inline: "nearest" });
  }, [activeTabId]);

  const close = (tab: TabRecord) => (event: SyntheticEvent) => {
    event.preventDefault();
    event.stopPropagation();
    if (!mayCloseTab(tab)) return;
    const { id } = tab;
    if (id === runnerTabId) dispatch(closeRunner());
    if (id === settingsTabId) dispatch(closeSettingsDraft());
    closeRequestTab(dispatch, id);
  };

  return (
    <div className="flex h-8 shrink-0 items-stretch border-b border-border bg-muted/30" role="tablist" aria-label="Open tabs">
      <ScrollAreaPrimitive.Root type="hover" className="relative min-w-0 flex-1 overflow-hidden">
        <ScrollAreaPrimitive.Viewport ref={viewport} className="size-full">
          <div className="flex h-8 w-max items-stretch">
            {tabs.map((tab, index) => (
              <TabItem
                key={tab.id}
                tab={tab}
                badge={tabBadgeLabel(tab, methods[index])}
                active={tab.id === activeTabId}
                onSelect={() => dispatch(setActiveTab(tab.id))}
                onClose={close(tab)}
                onPin={(event) => {
                  event.stopPropagation();
                  dispatch(pinTab(tab.id));
                }}
              />
            ))}
            <button
              type="button"
              title="New request (Ctrl+N)"
              aria-label="New request"
              onClick={() => openNewRequestTab(dispatch)}
              className="flex size-8 shrink-0 items-center justify-center text-muted-foreground hover:bg-accent hover:text-foreground"
            >
              <Plus className="size-4" />
            </button>
          </div>
        </ScrollAreaPrimitive.Viewport>
        <ScrollAreaScrollbar orientation="horizontal" />
      </ScrollAreaPrimitive.Root>
    </div>
  );
}
