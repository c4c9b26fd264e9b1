import { act } from "react";
import { Provider } from "react-redux";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { initialCollectionsState } from "../../foundation/collections";
import * as db from "../../foundation/db";
import { TooltipProvider } from "../../foundation/kit";
import { render, stubResizeObserver } from "../../foundation/kit/testing";
import type { FolderRecord } from "../../foundation/model";
import { makeTestStore } from "../../foundation/appStore/testStore";
import "../register";
import { openCollectionSettings, selectSettingsDraft, setSettingsSubTab } from "../folderSettings";
import { CollectionSettingsView } from "./CollectionSettingsView";
import { countActiveVariables, requestsInScope } from "./sections";

vi.mock("../../foundation/db", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../../foundation/db")>()),
  saveFolderSettings: vi.fn(),
  listFolders: vi.fn(),
  listWorkspaceRequests: vi.fn(),
}));

// The code editor library needs a real browser; a text field with the editor's save key stands in for scripts.
vi.mock("../editor", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../editor")>()),
  ScriptEditor: ({ value, onChange, onSave, label }: { value: string; onChange(value: string): void; onSave?(): void; label?: string }) => (
    <textarea
      aria-label={label}
      value={value}
      onChange={(event) => onChange(event.target.value)}
      onKeyDown={(event) => {
        if (event.ctrlKey && event.key === "s") onSave?.();
      }}
    />
  ),
}));

const folder = (id: string, name: string, overrides: Partial<FolderRecord> = {}): FolderRecord => ({
  id,
  workspace_id: "default-workspace",
  parent_id: null,
  name,
  sort_order: 1,
  created_at: 1,
  updated_at: 1,
  ...overrides,
});

const folders = [
  folder("root", "Shop", { variables_json: JSON.stringify([
    { id: "v1", key: "host", value: "x", enabled: true },
    { id: "v2", key: "  ", value: "blank", enabled: true },
    { id: "v3", key: "off", value: "y", enabled: false },
  ]) }),
  folder("orders", "Orders", { parent_id: "root", auth_json: JSON.stringify({ type: "inherit" }) }),
  folder("refunds", "Refunds", { parent_id: "orders" }),
];

const request = (id: string, collection_id: string | null) => ({ id, collection_id, name: id, method: "GET", url: "", headers_json: "[]" }) as never;

async function mount(folderId: string, onRun: (target: { collectionId: string; folderId: string | null }) => void = () => {}) {
  const store = makeTestStore({
    collections: { ...initialCollectionsState(), folders, requests: [request("r1", "orders"), request("r2", "refunds"), request("r3", "root")] },
  });
  await store.dispatch(openCollectionSettings(folderId));
  const view = render(
    <Provider store={store}>
      <TooltipProvider>
        <CollectionSettingsView onRun={onRun} />
      </TooltipProvider>
    </Provider>,
  );
  return { store, container: view.container };
}

const title = (container: HTMLElement) => container.querySelector("[data-settings-title]")?.textContent;
const button = (container: HTMLElement, text: string) => {
  const found = [...container.querySelectorAll("button")].find((candidate) => candidate.textContent === text);
  if (!found) throw new Error(`no button "${text}"`);
  return found;
};

function typeInto(field: HTMLInputElement | HTMLTextAreaElement, text: string) {
  act(() => {
    const prototype = field instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
    Object.getOwnPropertyDescriptor(prototype, "value")!.set!.call(field, text);
    field.dispatchEvent(new Event("input", { bubbles: true }));
  });
}

beforeEach(() => {
  vi.clearAllMocks();
  stubResizeObserver();
  vi.mocked(db.listFolders).mockResolvedValue(folders);
  vi.mocked(db.listWorkspaceRequests).mockResolvedValue([]);
});

describe("CollectionSettingsView", () => {
  it("asks for a selection while no draft is open", () => {
    const { container } = render(
      <Provider store={makeTestStore()}>
        <CollectionSettingsView onRun={() => {}} />
      </Provider>,
    );
    expect(container.textContent).toBe("Select a collection or folder to view settings.");
  });

  it("marks the title and the tab while edited and saves the draft into the folder's row", async () => {
    const { store, container } = await mount("orders");
    expect(title(container)).toBe("Orders");
    expect(container.textContent).toContain("Collection settings · Folder");
    expect(button(container, "Save").disabled).toBe(true);

    typeInto(container.querySelector("textarea")!, "Order endpoints");
    expect(title(container)).toBe("Orders *");
    const tabId = selectSettingsDraft(store.getState())!.tabId;
    expect(store.getState().tabs.tabs.find((tab) => tab.id === tabId)?.unsaved).toBe(true);

    vi.mocked(db.saveFolderSettings).mockImplementation(async (id, settings) => folder(id, "Orders", { parent_id: "root", description: settings.description }));
    await act(async () => button(container, "Save").click());
    expect(db.saveFolderSettings).toHaveBeenCalledWith("orders", expect.objectContaining({ description: "Order endpoints" }));
    expect(title(container)).toBe("Orders");
    expect(store.getState().tabs.tabs.find((tab) => tab.id === tabId)?.unsaved).toBe(false);
  });

  it("keeps the draft dirty when the save fails", async () => {
    const { container } = await mount("orders");
    typeInto(container.querySelector("textarea")!, "x");
    vi.mocked(db.saveFolderSettings).mockRejectedValue(new Error("Folder not found"));
    await act(async () => button(container, "Save").click());
    expect(title(container)).toBe("Orders *");
  });

  it.each([
    { folderId: "refunds", target: { collectionId: "root", folderId: "refunds" } },
    { folderId: "root", target: { collectionId: "root", folderId: null } },
  ])("runs $folderId through its root collection", async ({ folderId, target }) => {
    const onRun = vi.fn();
    const { container } = await mount(folderId, onRun);
    act(() => button(container, "Run").click());
    expect(onRun).toHaveBeenCalledWith(target);
  });

  it("counts the requests below the folder and names a root as a collection", async () => {
    const { container } = await mount("root");
    expect(container.textContent).toContain("Collection settings · Collection");
    expect(container.querySelector('[data-overview-field="Requests"]')?.textContent).toContain("3 in scope");
    expect(container.querySelector('[data-overview-field="Location"]')?.textContent).toContain("Local SQLite workspace");
    expect(button(container, "Initialize Git")).toBeTruthy();
    const vars = [...container.querySelectorAll("nav button")].find((item) => item.textContent?.startsWith("Vars"));
    expect(vars?.textContent).toBe("Vars1");
  });

  it("shows an inherited auth as none, offers no inherit choice and stores the chosen type", async () => {
    const { store, container } = await mount("orders");
    act(() => void store.dispatch(setSettingsSubTab("auth")));
    const type = container.querySelector<HTMLSelectElement>('select[aria-label="Type"]')!;
    expect(type.value).toBe("none");
    expect([...type.options].some((option) => option.value === "inherit")).toBe(false);
    act(() => {
      type.value = "bearer";
      type.dispatchEvent(new Event("change", { bubbles: true }));
    });
    expect(selectSettingsDraft(store.getState())!.settings.auth.type).toBe("bearer");
  });

  it("adds extractors and writes presets as a whole record", async () => {
    const { store, container } = await mount("orders");
    act(() => void store.dispatch(setSettingsSubTab("vars")));
    expect(container.textContent).toContain("No extractors yet.");
    act(() => button(container, "Add extractor").click());
    const extractors = selectSettingsDraft(store.getState())!.settings.postResponseVars;
    expect(extractors).toEqual([{ id: expect.any(String), key: "", expr: "", enabled: true }]);

    act(() => void store.dispatch(setSettingsSubTab("presets")));
    typeInto(container.querySelector<HTMLInputElement>("#collection-settings-base-url")!, "https://127.0.0.1/api");
    expect(selectSettingsDraft(store.getState())!.settings.presets).toEqual({ baseUrl: "https://127.0.0.1/api" });
    expect(container.querySelector('[aria-label="Default method"]')?.textContent).toBe("GET");
  });

  it("saves from a script editor with Ctrl+S even when nothing changed", async () => {
    const { store, container } = await mount("orders");
    act(() => void store.dispatch(setSettingsSubTab("script")));
    vi.mocked(db.saveFolderSettings).mockResolvedValue(folder("orders", "Orders", { parent_id: "root" }));
    const script = container.querySelector<HTMLTextAreaElement>('[aria-label="Pre-request script"]')!;
    await act(async () => {
      script.dispatchEvent(new KeyboardEvent("keydown", { key: "s", ctrlKey: true, bubbles: true }));
    });
    expect(db.saveFolderSettings).toHaveBeenCalledTimes(1);
  });
});

describe("section helpers", () => {
  it("counts enabled variables with a key and requests of the folder's subtree", () => {
    expect(countActiveVariables([
      { id: "1", key: "a", value: "", enabled: true },
      { id: "2", key: " ", value: "", enabled: true },
      { id: "3", key: "c", value: "", enabled: false },
    ])).toBe(1);
    const cyclic = [folder("x", "X", { parent_id: "y" }), folder("y", "Y", { parent_id: "x" })];
    expect(requestsInScope("x", cyclic, [request("q", "y"), request("p", null)])).toBe(1);
    expect(requestsInScope("orders", folders, [request("r1", "orders"), request("r2", "refunds"), request("r3", "root")])).toBe(2);
  });
});
