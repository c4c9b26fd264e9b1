import { act } from "react";
import { Provider } from "react-redux";
import { describe, expect, it, vi } from "vitest";
import { click, getByRole, keyDown, render, stubResizeObserver } from "../foundation/kit/testing";
import { restoreTabs, setResponsePanelVisible, setSidebarCollapsed } from "../foundation/store";
import { createAppStore, type AppStore } from "../foundation/appStore";
import { ActivityBar } from "./activity/ActivityBar";
import { TitleBar } from "./chrome/TitleBar";
import { WorkspaceNameDialog } from "./chrome/WorkspaceDialogs";
import { TabItem } from "./tabs/TabItem";
import { scrollStripByWheel } from "./tabs/TabStrip";
import { tabBadgeLabel } from "./tabs/tabBadgeLabel";

function withStore(store: AppStore, node: React.ReactNode) {
  return render(<Provider store={store}>{node}</Provider>);
}

/** Every action type the store receives, thunks by their own type. */
function recordActions(store: AppStore): string[] {
  const seen: string[] = [];
  const dispatch = store.dispatch;
  const recording = ((action: unknown) => {
    // Thunks run here, as the thunk middleware would run them, so their own actions are seen too.
    if (typeof action === "function") return action(recording, store.getState, undefined);
    if (typeof action === "object" && action && "type" in action) seen.push(String((action as { type: string }).type));
    return dispatch(action as never);
  }) as typeof store.dispatch;
  vi.spyOn(store, "dispatch").mockImplementation(recording);
  return seen;
}

describe("the title bar's layout buttons", () => {
  it("hide the response panel for the current layout and show it again without persisting", () => {
    const store = createAppStore();
    const seen = recordActions(store);
    withStore(store, <TitleBar />);
    const vertical = getByRole("button", "Vertical layout (response below)");
    expect(vertical.getAttribute("aria-pressed")).toBe("true");

    click(vertical);
    expect(store.getState().ui.responsePanelVisible).toBe(false);
    click(vertical);
    expect(store.getState().ui.responsePanelVisible).toBe(true);
    expect(seen.some((type) => type.startsWith("settings/persistPatch"))).toBe(false);
  });

  it("persist the other layout and show the response panel in one press", () => {
    const store = createAppStore();
    store.dispatch(setResponsePanelVisible(false));
    const seen = recordActions(store);
    withStore(store, <TitleBar />);
    click(getByRole("button", "Horizontal layout (response beside)"));
    expect(seen).toContain("settings/persistPatch/pending");
    expect(store.getState().ui.responsePanelVisible).toBe(true);
  });

  it("draws no window buttons outside the host", () => {
    withStore(createAppStore(), <TitleBar />);
    for (const name of ["Minimize", "Maximize", "Restore", "Close"]) expect(() => getByRole("button", name)).toThrow();
  });
});

describe("the activity bar", () => {
  it("collapsed, expands the sidebar for Environments and only moves the highlight for History", () => {
    const store = createAppStore();
    store.dispatch(setSidebarCollapsed(true));
    withStore(store, <ActivityBar />);
    click(getByRole("button", "History"));
    expect(store.getState().settings.sidebarCollapsed).toBe(true);
    expect(store.getState().ui.sidebarView).toBe("history");
    expect(getByRole("button", "History").getAttribute("aria-pressed")).toBe("true");

    click(getByRole("button", "Environments"));
    expect(store.getState().settings.sidebarCollapsed).toBe(false);
    expect(store.getState().ui.environmentManagerOpen).toBe(true);
    expect(store.getState().ui.sidebarView).toBe("history");
  });
});

describe("tab items", () => {
  const tab = { id: "t1", title: "Users", unsaved: false, pinned: false };

  function mountTab(kind?: "runner" | "collection" | "git") {
    const store = createAppStore();
    store.dispatch(restoreTabs({ tabs: [{ ...tab, kind }], activeTabId: "t1" }));
    store.dispatch({ type: "request/initDraft", payload: { tabId: "t1" } });
    const onClose = vi.fn();
    const view = withStore(store, <TabItem tab={{ ...tab, kind }} badge="GET" active onSelect={() => {}} onClose={onClose} onPin={() => {}} />);
    return { store, onClose, view };
  }

  const title = (container: HTMLElement) => container.querySelector<HTMLElement>('[title$="double-click to rename"], [title="Users"]')!;

  it("leaves the draft and the tab untouched when a rename is cancelled with Escape", () => {
    const { store, view } = mountTab();
    act(() => title(view.container).dispatchEvent(new MouseEvent("dblclick", { bubbles: true })));
    const field = view.container.querySelector("input")!;
    keyDown(field, "Escape");
    expect(view.container.querySelector("input")).toBeNull();
    expect(store.getState().tabs.tabs[0]).toMatchObject({ title: "Users", unsaved: false });
    expect(store.getState().request.drafts.t1.name).toBe("Untitled Request");
  });

  it("closes on a middle press, but not on one inside the title field", () => {
    const { onClose, view } = mountTab();
    const middle = () => new MouseEvent("mousedown", { bubbles: true, cancelable: true, button: 1 });
    act(() => title(view.container).dispatchEvent(new MouseEvent("dblclick", { bubbles: true })));
    act(() => view.container.querySelector("input")!.dispatchEvent(middle()));
    expect(onClose).not.toHaveBeenCalled();
    keyDown(view.container.querySelector("input")!, "Escape");
    act(() => getByRole("tab", undefined, view.container).dispatchEvent(middle()));
    expect(onClose).toHaveBeenCalledOnce();
  });

  it("starts no rename on runner, collection and git tabs, whose tooltip has no rename hint", () => {
    for (const kind of ["runner", "collection", "git"] as const) {
      const { view } = mountTab(kind);
      const label = view.container.querySelector<HTMLElement>('[title="Users"]')!;
      act(() => label.dispatchEvent(new MouseEvent("dblclick", { bubbles: true })));
      expect(view.container.querySelector("input")).toBeNull();
    }
  });

  it("badges each kind, and a request tab without a draft as GET", () => {
    expect(tabBadgeLabel({ ...tab, kind: "runner" }, "POST")).toBe("RUN");
    expect(tabBadgeLabel({ ...tab, kind: "collection" }, undefined)).toBe("SET");
    expect(tabBadgeLabel({ ...tab, kind: "git" }, undefined)).toBe("GIT");
    expect(tabBadgeLabel(tab, "QUERY")).toBe("QUERY");
    expect(tabBadgeLabel(tab, undefined)).toBe("GET");
  });
});

describe("the tab strip's wheel", () => {
  function viewport(scrollWidth: number, clientWidth: number, scrollLeft = 0) {
    return { scrollWidth, clientWidth, scrollLeft } as HTMLElement;
  }
  const wheel = (deltaX: number, deltaY: number) => ({ deltaX, deltaY, preventDefault: vi.fn() });

  it.each([
    ["leaves a strip whose tabs all fit to the page", viewport(300, 300), wheel(0, 40), false, 0],
    ["scrolls an overflowing strip sideways on a vertical turn", viewport(900, 300), wheel(0, 40), true, 40],
    ["prefers the larger horizontal delta", viewport(900, 300), wheel(-30, 10), false, 0],
    ["uses the vertical delta when both are equal", viewport(900, 300, 100), wheel(-25, 25), true, 125],
    ["leaves the turn alone at the end", viewport(900, 300, 600), wheel(0, 40), false, 600],
    ["clamps at the end", viewport(900, 300, 580), wheel(0, 40), true, 600],
  ])("%s", (_, element, event, used, position) => {
    expect(scrollStripByWheel(element, event)).toBe(used);
    expect(event.preventDefault).toHaveBeenCalledTimes(used ? 1 : 0);
    expect(element.scrollLeft).toBe(position);
  });
});

describe("the workspace name dialog", () => {
  it("refuses a blank name and shows the operation's failure message", async () => {
    stubResizeObserver();
    const submit = vi.fn().mockRejectedValueOnce({ message: 'Workspace "Personal" already exists' }).mockResolvedValueOnce(undefined);
    const onOpenChange = vi.fn();
    render(<WorkspaceNameDialog open onOpenChange={onOpenChange} title="New Workspace" confirmLabel="Create" onSubmit={submit} />);
    const field = document.getElementById("workspace-name") as HTMLInputElement;
    const form = field.closest("form")!;
    const type = (text: string) =>
      act(() => {
        Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!.call(field, text);
        field.dispatchEvent(new Event("input", { bubbles: true }));
      });

    type("   ");
    await act(async () => form.requestSubmit());
    expect(document.querySelector('[role="alert"]')?.textContent).toBe("Name is required");
    expect(submit).not.toHaveBeenCalled();

    type(" Personal ");
    await act(async () => form.requestSubmit());
    expect(submit).toHaveBeenCalledWith("Personal");
    expect(document.querySelector('[role="alert"]')?.textContent).toBe('Workspace "Personal" already exists');
    expect(onOpenChange).not.toHaveBeenCalledWith(false);

    await act(async () => form.requestSubmit());
    expect(onOpenChange).toHaveBeenCalledWith(false);
  });
});
