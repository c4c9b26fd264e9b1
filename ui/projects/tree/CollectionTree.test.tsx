import { act } from "react";
import { Provider } from "react-redux";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { collapseAllTreeFolders, initialCollectionsState, setSearchQuery } from "../../foundation/collections";
import { click, getByRole, keyDown, nextTick, queryAllByRole, render, stubResizeObserver } from "../../foundation/kit/testing";
import type { FolderRecord, RequestRecord } from "../../foundation/model";
import { makeTestStore } from "../../foundation/appStore/testStore";
import { standInTreeActions } from "../../foundation/standins";
import { CollectionTree, EMPTY_TREE, MAX_IMPORT_FILE_BYTES, tooLargeFileMessage } from "./CollectionTree";
import { folder, request } from "./fixtures";
import { NO_MATCHES } from "./RequestSearchResults";

beforeEach(() => stubResizeObserver());

function renderTree(folders: FolderRecord[], requests: RequestRecord[], searchQuery = "") {
  const store = makeTestStore({ collections: { ...initialCollectionsState(), folders, requests, searchQuery } });
  const view = render(
    <Provider store={store}>
      <CollectionTree />
    </Provider>,
  );
  return { store, container: view.container };
}

const manyRequests = (count: number) => Array.from({ length: count }, (_, index) => request(`r${index}`, "api", { sort_order: index }));
const isFlat = (container: HTMLElement) => container.querySelector("[data-request-search-item]") !== null;
const shownRows = (container: HTMLElement) => Array.from(container.querySelectorAll("[data-tree-row]")).map((row) => row.getAttribute("data-tree-row"));

describe("the collections view", () => {
  it("tells an empty store how to begin", () => {
    const { container } = renderTree([], []);
    expect(container.textContent).toContain(EMPTY_TREE);
  });

  it.each([
    [200, false],
    [201, true],
  ])("with %i requests and no search shows the flat list: %s", (count, flat) => {
    const { container } = renderTree([folder("api", null)], manyRequests(count));
    expect(isFlat(container)).toBe(flat);
  });

  it("builds only the visible rows of a long flat list", () => {
    const { container } = renderTree([folder("api", null)], manyRequests(1000));
    const built = container.querySelectorAll("[data-request-search-item]").length;
    expect(built).toBeGreaterThan(0);
    expect(built).toBeLessThan(40);
  });

  it("builds only the rows near the viewport of an open folder holding many folders", () => {
    const children = Array.from({ length: 500 }, (_, index) => folder(`f${index}`, "api", { sort_order: index }));
    const { container } = renderTree([folder("api", null), ...children], []);
    click(container.querySelector('[aria-label="Expand folder"]')!);
    const built = shownRows(container);
    expect(built.slice(0, 2)).toEqual(["folder:api", "folder:f0"]);
    expect(built.length).toBeLessThan(40);
  });

  it("keeps the tree for a search of only spaces, and says when a search matches nothing", () => {
    const { store, container } = renderTree([folder("api", null)], [request("list", "api")], "   ");
    expect(isFlat(container)).toBe(false);
    expect(shownRows(container)).toEqual(["folder:api"]);
    act(() => store.dispatch(setSearchQuery("nothing like it")));
    expect(container.textContent).toContain(NO_MATCHES);
  });

  it("opens folders with the chevron and closes them all when the collapse key rises", () => {
    const { store, container } = renderTree([folder("api", null), folder("users", "api")], [request("list", "users")]);
    click(container.querySelector('[aria-label="Expand folder"]')!);
    click(container.querySelectorAll('[aria-label="Expand folder"]')[0]!);
    expect(shownRows(container)).toEqual(["folder:api", "folder:users", "request:list"]);
    act(() => store.dispatch(collapseAllTreeFolders()));
    expect(shownRows(container)).toEqual(["folder:api"]);
  });

  it("keeps the old name when renaming ends with Escape or a blank text", () => {
    const { store, container } = renderTree([folder("api", null)], []);
    const renameField = () => {
      act(() => {
        container.querySelector("[data-folder-name]")!.dispatchEvent(new MouseEvent("dblclick", { bubbles: true }));
      });
      return container.querySelector<HTMLInputElement>('input[aria-label="Name"]')!;
    };
    let field = renameField();
    expect(document.activeElement).toBe(field);
    keyDown(field, "Escape");
    expect(container.querySelector('input[aria-label="Name"]')).toBeNull();

    field = renameField();
    act(() => {
      const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
      setValue.call(field, "   ");
      field.dispatchEvent(new Event("input", { bubbles: true }));
    });
    keyDown(field, "Enter");
    expect(container.querySelector('input[aria-label="Name"]')).toBeNull();
    expect(store.getState().collections.folders[0].name).toBe("api");
    expect(container.textContent).toContain("api");
  });
});

describe("the rows' context menu", () => {
  const openMenuOn = (target: Element) =>
    act(() => {
      target.dispatchEvent(new MouseEvent("contextmenu", { bubbles: true, cancelable: true, clientX: 5, clientY: 5 }));
    });
  const menuItems = () => queryAllByRole("menuitem").map((item) => item.textContent);

  it("shows the items of the row it was opened on, and none outside a row", async () => {
    const { container } = renderTree([folder("api", null)], [request("list", "api")]);
    click(container.querySelector('[aria-label="Expand folder"]')!);
    openMenuOn(container.querySelector('[data-request-row="list"]')!);
    expect(menuItems()).toEqual(["Open", "Rename", "Duplicate", "Delete"]);
    keyDown(document.activeElement ?? document.body, "Escape");
    await nextTick();

    openMenuOn(container.querySelector('[data-folder-name="api"]')!);
    expect(menuItems()).toEqual(["Open", "Add request", "Add folder", "Run", "Rename", "Export collection", "Delete"]);
    keyDown(document.activeElement ?? document.body, "Escape");
    await nextTick();
    expect(menuItems()).toEqual([]);

    openMenuOn(container.querySelector('[role="tree"]')!);
    expect(menuItems()).toEqual([]);
  });
});

describe("adding a request to a folder", () => {
  it("opens the unsaved draft, with the folder's presets, in a new tab when it cannot be stored", async () => {
    const logged = vi.spyOn(console, "error").mockImplementation(() => {});
    const { store, container } = renderTree(
      [folder("api", null, { presets_json: '{"defaultMethod":"PATCH"}', auth_type: "basic" }), folder("users", "api")],
      [],
    );
    const tabsBefore = store.getState().tabs.tabs.length;
    click(container.querySelector('[aria-label="Expand folder"]')!);
    act(() => {
      container.querySelector('[data-folder-name="users"]')!.dispatchEvent(new MouseEvent("contextmenu", { bubbles: true, clientX: 5, clientY: 5 }));
    });
    // Outside the desktop host the store's save fails at once.
    await act(async () => {
      getByRole("menuitem", "Add request").click();
      for (let turn = 0; turn < 20 && store.getState().tabs.tabs.length === tabsBefore; turn += 1) await nextTick();
    });
    const state = store.getState();
    expect(state.collections.selectedFolderId).toBe("users");
    expect(state.tabs.tabs).toHaveLength(tabsBefore + 1);
    expect(state.request.drafts[state.tabs.activeTabId!]).toMatchObject({ name: "New Request", method: "PATCH", collectionId: "users", auth: { type: "inherit" } });
    expect(logged).toHaveBeenCalledWith("[korvane] failed to create request", expect.anything());
    logged.mockRestore();
  });
});

describe("a file dropped on the tree", () => {
  function dropFile(container: HTMLElement, file: File) {
    const event = new Event("drop", { bubbles: true, cancelable: true });
    Object.defineProperty(event, "dataTransfer", { value: { files: [file], types: ["Files"] } });
    act(() => {
      container.querySelector("[data-tree-root]")!.dispatchEvent(event);
    });
  }

  function renderWithImport() {
    const openImportDialog = vi.fn();
    const store = makeTestStore({ collections: { ...initialCollectionsState(), folders: [folder("api", null)], requests: [] } });
    const view = render(
      <Provider store={store}>
        <CollectionTree actions={{ ...standInTreeActions, openImportDialog }} />
      </Provider>,
    );
    return { container: view.container, openImportDialog };
  }

  it("refuses a file over 50 MB without reading it, and says why", async () => {
    const { container, openImportDialog } = renderWithImport();
    const huge = new File(["{}"], "huge.json");
    Object.defineProperty(huge, "size", { value: MAX_IMPORT_FILE_BYTES + 1 });
    const read = vi.spyOn(huge, "text");
    dropFile(container, huge);
    await act(nextTick);
    expect(read).not.toHaveBeenCalled();
    expect(openImportDialog).not.toHaveBeenCalled();
    expect(getByRole("alert", undefined, container).textContent).toContain(tooLargeFileMessage("huge.json"));
  });

  it("hands a file within the cap to the import dialog with its content", async () => {
    const { container, openImportDialog } = renderWithImport();
    const small = new File(['{"info":{}}'], "small.json");
    Object.defineProperty(small, "size", { value: MAX_IMPORT_FILE_BYTES });
    dropFile(container, small);
    await act(async () => {
      for (let turn = 0; turn < 20 && openImportDialog.mock.calls.length === 0; turn += 1) await nextTick();
    });
    expect(openImportDialog).toHaveBeenCalledWith({ content: '{"info":{}}', filename: "small.json" });
    expect(container.querySelector('[role="alert"]')).toBeNull();
  });
});
