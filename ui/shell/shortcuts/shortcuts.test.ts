import { afterEach, describe, expect, it, vi } from "vitest";
import { addTab, initDraft, restoreTabs, setActiveTab, updateDraft, updateTab } from "../../foundation/store";
import { createAppStore, type AppStore } from "../../foundation/appStore";
import { shortcutFor, shortcutStateOf, type ShortcutKey } from "./shortcuts";

function key(spec: string, target: EventTarget | null = document.body): ShortcutKey {
  const parts = spec.split("+");
  const name = parts.pop()!;
  return {
    key: name,
    ctrlKey: parts.includes("Ctrl"),
    metaKey: parts.includes("Meta"),
    altKey: parts.includes("Alt"),
    shiftKey: parts.includes("Shift"),
    target,
  };
}

function press(store: AppStore, spec: string, target?: EventTarget | null): boolean {
  const run = shortcutFor(key(spec, target), shortcutStateOf(store.getState()));
  run?.(store.dispatch);
  return run !== null;
}

/** A store with three request tabs a, b, c; b is active. */
function threeTabs(): AppStore {
  const store = createAppStore();
  const tab = (id: string) => ({ id, title: id, unsaved: false, pinned: false });
  store.dispatch(restoreTabs({ tabs: ["a", "b", "c"].map(tab), activeTabId: "b" }));
  for (const id of ["a", "b", "c"]) store.dispatch(initDraft({ tabId: id }));
  return store;
}

const ids = (store: AppStore) => store.getState().tabs.tabs.map((tab) => tab.id);
const active = (store: AppStore) => store.getState().tabs.activeTabId;

describe("window-wide shortcuts", () => {
  it("cycles the tabs with Ctrl+Tab and Ctrl+Shift+Tab, wrapping at both ends", () => {
    const store = threeTabs();
    const visits: string[] = [];
    for (const spec of ["Ctrl+Tab", "Ctrl+Tab", "Meta+Tab", "Ctrl+Shift+Tab", "Ctrl+Shift+Tab"]) {
      press(store, spec);
      visits.push(active(store)!);
    }
    expect(visits).toEqual(["c", "a", "b", "a", "c"]);
  });

  it("starts from the first or the last tab when none is active", () => {
    const store = threeTabs();
    store.dispatch(setActiveTab(null));
    press(store, "Ctrl+Tab");
    expect(active(store)).toBe("a");
    store.dispatch(setActiveTab(null));
    press(store, "Ctrl+Shift+Tab");
    expect(active(store)).toBe("c");
  });

  it("closes the active request tab with Ctrl+W, dropping its draft, but not from inside a field", () => {
    const store = threeTabs();
    const field = document.createElement("input");
    for (const tag of ["input", "textarea", "select"]) {
      expect(press(store, "Ctrl+w", document.createElement(tag))).toBe(false);
    }
    expect(press(store, "Ctrl+w", field)).toBe(false);
    expect(ids(store)).toEqual(["a", "b", "c"]);

    expect(press(store, "Ctrl+Shift+W")).toBe(true);
    expect(ids(store)).toEqual(["a", "c"]);
    expect(store.getState().request.drafts.b).toBeUndefined();
  });

  it("leaves one fresh Untitled Request tab when the last tab closes", () => {
    const store = createAppStore();
    const only = active(store)!;
    press(store, "Ctrl+W");
    const { tabs, activeTabId } = store.getState().tabs;
    expect(tabs).toHaveLength(1);
    expect(tabs[0].id).not.toBe(only);
    expect(tabs[0].title).toBe("Untitled Request");
    expect(activeTabId).toBe(tabs[0].id);
  });

  it("opens a new request tab with Ctrl+N, also from inside a field and with no tab active", async () => {
    const store = threeTabs();
    press(store, "Ctrl+n", document.createElement("input"));
    store.dispatch(setActiveTab(null));
    press(store, "Ctrl+N");
    await Promise.resolve();
    const { tabs, activeTabId } = store.getState().tabs;
    expect(tabs).toHaveLength(5);
    expect(activeTabId).toBe(tabs[4].id);
    expect(store.getState().request.drafts[tabs[3].id]).toBeDefined();
  });

  it("lets other Ctrl keys through on runner and git tabs, and closes them with Ctrl+W", () => {
    for (const kind of ["runner", "git"] as const) {
      const store = threeTabs();
      store.dispatch(addTab({ id: "special", kind }));
      if (kind === "runner") store.dispatch({ type: "runner/closeRunnerSession" });
      for (const spec of ["Ctrl+n", "Ctrl+s", "Ctrl+Enter"]) expect(press(store, spec)).toBe(false);
      expect(ids(store)).toHaveLength(4);
      expect(press(store, "Ctrl+w", document.createElement("input"))).toBe(false);
      expect(press(store, "Ctrl+w")).toBe(true);
      expect(ids(store)).toEqual(["a", "b", "c"]);
    }
  });

  it("re-indents a JSON body with Alt+Shift+F and marks the tab unsaved, leaving other bodies alone", () => {
    const store = threeTabs();
    store.dispatch(updateDraft({ tabId: "b", changes: { bodyType: "json", body: '{"a":[1,2]}' } }));
    store.dispatch(updateDraft({ tabId: "c", changes: { bodyType: "raw", body: '{"a":1}' } }));
    expect(press(store, "Alt+Shift+F")).toBe(true);
    expect(store.getState().request.drafts.b.body).toBe('{\n  "a": [\n    1,\n    2\n  ]\n}');
    expect(store.getState().tabs.tabs[1].unsaved).toBe(true);

    store.dispatch(setActiveTab("c"));
    expect(press(store, "Alt+Shift+F")).toBe(false);
    expect(store.getState().request.drafts.c.body).toBe('{"a":1}');
    expect(store.getState().tabs.tabs[2].unsaved).toBe(false);
  });

  it("ignores keys without Ctrl", () => {
    const store = threeTabs();
    for (const spec of ["Tab", "w", "n", "Alt+w", "Shift+Tab"]) expect(press(store, spec)).toBe(false);
    expect(ids(store)).toEqual(["a", "b", "c"]);
  });
});

describe("Ctrl+W on a tab with unsaved changes", () => {
  afterEach(() => vi.restoreAllMocks());

  // Every kind of tab shares the one question; a declined close must keep the draft, too.
  it.each(["request", "collection", "runner", "git"] as const)("asks first on a %s tab and closes it only on consent", (kind) => {
    const store = threeTabs();
    store.dispatch(addTab({ id: "edited", title: "Edited", kind }));
    store.dispatch(initDraft({ tabId: "edited" }));
    store.dispatch(updateTab({ id: "edited", changes: { unsaved: true } }));
    const confirm = vi.spyOn(window, "confirm").mockReturnValueOnce(false).mockReturnValueOnce(true);

    expect(press(store, "Ctrl+w")).toBe(true);
    expect(confirm).toHaveBeenLastCalledWith("Discard unsaved changes to Edited?");
    expect(ids(store)).toEqual(["a", "b", "c", "edited"]);
    expect(store.getState().request.drafts.edited).toBeDefined();

    press(store, "Ctrl+w");
    expect(confirm).toHaveBeenCalledTimes(2);
    expect(ids(store)).toEqual(["a", "b", "c"]);
  });

  it("closes a clean tab without asking", () => {
    const store = threeTabs();
    const confirm = vi.spyOn(window, "confirm");
    press(store, "Ctrl+w");
    expect(confirm).not.toHaveBeenCalled();
    expect(ids(store)).toEqual(["a", "c"]);
  });
});
