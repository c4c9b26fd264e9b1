// @vitest-environment node
import { describe, expect, it } from "vitest";
import { addTab, closeTab, closeTabsByIds, pinTab, restoreTabs, setActiveTab, tabsReducer, updateTab, type TabRecord, type TabsState } from "./tabsSlice";

const tab = (id: string, extra: Partial<TabRecord> = {}): TabRecord => ({ id, title: id, unsaved: false, pinned: false, ...extra });
const strip = (ids: string[], activeTabId: string | null): TabsState => ({ tabs: ids.map((id) => tab(id)), activeTabId });
const ids = (state: TabsState) => state.tabs.map((candidate) => candidate.id);

describe("closing tabs", () => {
  it.each([
    { name: "the active tab at position 2 of five activates the tab before it", start: strip(["a", "b", "c", "d", "e"], "c"), close: "c", active: "b" },
    { name: "the active first tab activates the new first tab", start: strip(["a", "b", "c"], "a"), close: "a", active: "b" },
    { name: "an inactive tab leaves the active tab alone", start: strip(["a", "b", "c"], "c"), close: "a", active: "c" },
    { name: "an unknown id changes nothing", start: strip(["a", "b"], "b"), close: "zz", active: "b" },
  ])("closing $name", ({ start, close, active }) => {
    const next = tabsReducer(start, closeTab(close));
    expect(next.activeTabId).toBe(active);
    expect(ids(next)).toEqual(ids(start).filter((id) => id !== close));
  });

  it("closing the last tab leaves one new Untitled Request tab, active, without kind or request", () => {
    const next = tabsReducer(strip(["only"], "only"), closeTab("only"));
    expect(next.tabs).toHaveLength(1);
    const [fresh] = next.tabs;
    expect(fresh).toEqual({ id: fresh.id, title: "Untitled Request", unsaved: false, pinned: false });
    expect(fresh.id).not.toBe("only");
    expect(next.activeTabId).toBe(fresh.id);
  });

  it.each([
    { name: "with the active tab among them activates the first remaining tab, not a neighbour", close: ["c", "d"], active: "a" },
    { name: "without the active tab keeps it", close: ["a", "b"], active: "d" },
  ])("closing several tabs $name", ({ close, active }) => {
    const start = strip(["a", "b", "c", "d", "e"], "d");
    const next = tabsReducer(start, closeTabsByIds(close));
    expect(next.activeTabId).toBe(active);
    expect(ids(next)).toEqual(ids(start).filter((id) => !close.includes(id)));
  });

  it("closing no tabs by ids changes nothing", () => {
    const start = strip(["a"], null);
    expect(tabsReducer(start, closeTabsByIds([]))).toBe(start);
  });
});

describe("the other tab actions", () => {
  it("adds a request tab with defaults and activates it", () => {
    const next = tabsReducer(strip(["a"], "a"), addTab(undefined));
    const added = next.tabs[1];
    expect(added).toEqual({ id: added.id, title: "Untitled Request", unsaved: false, pinned: false, kind: "request" });
    expect(next.activeTabId).toBe(added.id);
  });

  it("adds a tab with the fields passed", () => {
    const next = tabsReducer(strip([], null), addTab({ id: "r", title: "Runner · API", kind: "runner", runnerCollectionId: "c1", runnerFolderId: null }));
    expect(next.tabs).toEqual([{ id: "r", title: "Runner · API", unsaved: false, pinned: false, kind: "runner", runnerCollectionId: "c1", runnerFolderId: null }]);
  });

  it.each([
    { name: "restoring an empty list keeps the tabs and the active tab", action: restoreTabs({ tabs: [], activeTabId: "x" }), expected: strip(["a", "b"], "b") },
    { name: "restoring a list replaces both, unchecked", action: restoreTabs({ tabs: [tab("x")], activeTabId: "gone" }), expected: { tabs: [tab("x")], activeTabId: "gone" } },
    { name: "setting the active tab stores any id", action: setActiveTab("nowhere"), expected: { ...strip(["a", "b"], "b"), activeTabId: "nowhere" } },
    { name: "pinning inverts the mark", action: pinTab("a"), expected: { tabs: [tab("a", { pinned: true }), tab("b")], activeTabId: "b" } },
    { name: "updating copies the fields given", action: updateTab({ id: "b", changes: { title: "Login", unsaved: true } }), expected: { tabs: [tab("a"), tab("b", { title: "Login", unsaved: true })], activeTabId: "b" } },
    { name: "updating an unknown tab changes nothing", action: updateTab({ id: "q", changes: { title: "x" } }), expected: strip(["a", "b"], "b") },
  ])("$name", ({ action, expected }) => {
    expect(tabsReducer(strip(["a", "b"], "b"), action)).toEqual(expected);
  });
});
