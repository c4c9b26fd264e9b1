import { configureStore } from "@reduxjs/toolkit";
import { act } from "react";
import { Provider } from "react-redux";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { DEFAULT_SETTINGS } from "../../foundation/db";
import * as db from "../../foundation/db";
import { collectionsReducer, initialCollectionsState } from "../../foundation/collections";
import { click, getByRole, keyDown, nextTick, queryAllByRole, render, stubResizeObserver } from "../../foundation/kit/testing";
import type { FolderRecord, KeyValueEntry } from "../../foundation/model";
import { setEnvironmentManagerOpen, uiReducer } from "../../foundation/store";
import type { AppStore } from "../../foundation/appStore";
import { environmentClashMessage, environmentsReducer, type EnvironmentRecord, type EnvironmentsState } from "../environments";
import * as rows from "../environments";
import { EnvironmentManagerDialog, DISCARD_ENVIRONMENT_CHANGES } from "./index";
import { countVariables, defaultEnvironmentName } from "./environmentManagerState";

// The table lives in a list here; the slice, its operations and the views are the real ones.
vi.mock("../environments/environmentRows", () => ({
  listEnvironments: vi.fn(),
  createEnvironment: vi.fn(),
  updateEnvironment: vi.fn(),
  deleteEnvironment: vi.fn(),
  duplicateEnvironment: vi.fn(),
}));
vi.mock("../../foundation/db", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../../foundation/db")>()),
  loadSettings: vi.fn(),
  saveSettings: vi.fn(),
}));

const row = (key: string, value: string, enabled = true): KeyValueEntry => ({ id: `${key}-${value}-${enabled}`, key, value, enabled });

const environment = (name: string, variables: KeyValueEntry[] = [], collectionId: string | null = null): EnvironmentRecord => ({
  id: `env-${name}`,
  workspace_id: "ws-1",
  collection_id: collectionId,
  name,
  variables,
  sort_order: 1,
  created_at: 1,
  updated_at: 1,
});

let table: EnvironmentRecord[] = [];

beforeEach(() => {
  stubResizeObserver();
  table = [];
  vi.mocked(db.loadSettings).mockResolvedValue({ ...DEFAULT_SETTINGS, activeCollectionEnvironmentIds: {} });
  vi.mocked(db.saveSettings).mockResolvedValue(undefined);
  vi.mocked(rows.createEnvironment).mockImplementation(async (input) => {
    const record = { ...environment(input.name, input.variables, input.collectionId ?? null), id: `new-${table.length}` };
    table.push(record);
    return record;
  });
  vi.mocked(rows.updateEnvironment).mockImplementation(async (id, changes) => {
    const stored = table.find((candidate) => candidate.id === id)!;
    if (changes.name !== undefined && changes.name !== stored.name && table.some((other) => other.id !== id && other.name === changes.name)) {
      throw new Error(environmentClashMessage(changes.name));
    }
    const updated = { ...stored, ...changes, updated_at: 2 };
    table = table.map((candidate) => (candidate.id === id ? updated : candidate));
    return updated;
  });
  vi.mocked(rows.deleteEnvironment).mockResolvedValue(undefined);
});

const collection = (id: string, name: string, sortOrder: number): FolderRecord =>
  ({ id, name, parent_id: null, workspace_id: "ws-1", sort_order: sortOrder, created_at: 1, updated_at: 1 }) as FolderRecord;

function showManager(environments: Partial<EnvironmentsState>, folders: FolderRecord[] = []) {
  table = [...(environments.globalEnvironments ?? []), ...Object.values(environments.collectionEnvironments ?? {}).flat()];
  const store = configureStore({
    preloadedState: { collections: { ...initialCollectionsState(), folders } },
    reducer: {
      environments: environmentsReducer,
      ui: uiReducer,
      collections: collectionsReducer,
      workspaces: () => ({ workspaces: [], activeWorkspaceId: "ws-1", switching: false }),
    },
  });
  store.dispatch({ type: "environments/fetch/fulfilled", payload: { environments: table, settings: { activeGlobalEnvironmentId: environments.activeGlobalEnvironmentId ?? null, activeCollectionEnvironmentIds: environments.activeCollectionEnvironmentIds ?? {} } } });
  render(
    <Provider store={store as unknown as AppStore}>
      <EnvironmentManagerDialog />
    </Provider>,
  );
  act(() => {
    store.dispatch(setEnvironmentManagerOpen(true));
  });
  return { state: () => store.getState().environments, ui: () => store.getState().ui };
}

/** Types into a controlled field the way the browser reports it. */
function typeInto(field: Element, text: string) {
  act(() => {
    const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
    setter.call(field, text);
    field.dispatchEvent(new Event("input", { bubbles: true }));
  });
}

async function pressButton(name: string, scope: ParentNode = document) {
  const button = getByRole("button", name, scope);
  await act(async () => {
    button.dispatchEvent(new MouseEvent("click", { bubbles: true, cancelable: true, button: 0 }));
    await Promise.resolve();
  });
  await nextTick();
}

const listRow = (name: string) => {
  const found = document.querySelector(`[data-environment-row="${name}"]`);
  if (!found) throw new Error(`No environment row named "${name}"`);
  return found;
};
const openInEditor = (name: string) => click(listRow(name).querySelector("button")!);
const valueFields = () => Array.from(document.querySelectorAll<HTMLInputElement>('input[placeholder="value"]'));
const text = () => document.body.textContent ?? "";

describe("naming and counts", () => {
  it.each([
    [[], "New Environment"],
    [["New Environment"], "New Environment 2"],
    [["New Environment", "New Environment 2"], "New Environment 3"],
    // Names compare exactly: letter case and spaces make other names.
    [["new environment", "New Environment "], "New Environment"],
    [["New Environment", "New Environment 3"], "New Environment 2"],
  ])("with %j taken the default name is %s", (taken, expected) => {
    expect(defaultEnvironmentName(taken.map((name) => ({ name })))).toBe(expected);
  });

  it("counts only enabled rows with a key", () => {
    expect(countVariables([row("a", "1"), row("b", "2", false), row("", "3")])).toBe(1);
    expect(countVariables([])).toBe(0);
  });

  it("creates New Environment 3 from New, selects it and opens it in the editor", async () => {
    const { state } = showManager({ globalEnvironments: [environment("New Environment"), environment("New Environment 2")] });
    await pressButton("New");
    expect(rows.createEnvironment).toHaveBeenCalledWith({ name: "New Environment 3", variables: [], collectionId: null }, "ws-1");
    expect(state().selectedEnvironmentId).toBe("new-2");
    expect(getByRole("heading", "New Environment 3")).toBeTruthy();
  });

  it("creates in the shown collection, the first by sort order when none was chosen", async () => {
    showManager({ managerScope: "global", collectionEnvironments: { c2: [environment("New Environment", [], "c2")] } }, [
      collection("c1", "Later", 5),
      collection("c2", "First", 1),
    ]);
    // The scope tabs switch on a mouse press.
    act(() => {
      getByRole("tab", "Collection").dispatchEvent(new MouseEvent("mousedown", { bubbles: true, button: 0 }));
    });
    expect(listRow("New Environment")).toBeTruthy();
    await pressButton("New");
    expect(rows.createEnvironment).toHaveBeenCalledWith({ name: "New Environment 2", variables: [], collectionId: "c2" }, "ws-1");
  });

  it("reads 1 variable and 0 variables under the names in the list", () => {
    showManager({ globalEnvironments: [environment("Dev", [row("a", "1"), row("b", "2", false), row("", "3")]), environment("Empty")] });
    expect(listRow("Dev").textContent).toContain("1 variable");
    expect(listRow("Dev").textContent).not.toContain("1 variables");
    expect(listRow("Empty").textContent).toContain("0 variables");
  });
});

describe("the editor", () => {
  it("marks an edit unsaved, previews it live and saves it", async () => {
    const { state } = showManager({ globalEnvironments: [environment("Dev", [row("host", "old")])], activeGlobalEnvironmentId: "env-Dev" });
    openInEditor("Dev");
    expect(text()).not.toContain("Unsaved changes");
    typeInto(valueFields()[0], "new");
    expect(text()).toContain("Unsaved changes");
    expect(text()).toContain("Live preview");
    expect(state().dirty).toBe(true);
    expect(state().liveVariablesByEnvId["env-Dev"]).toEqual([{ ...row("host", "old"), value: "new" }]);

    await pressButton("Save changes");
    expect(rows.updateEnvironment).toHaveBeenCalledWith("env-Dev", { name: "Dev", variables: [{ ...row("host", "old"), value: "new" }] });
    expect(state().liveVariablesByEnvId).toEqual({});
    expect(state().dirty).toBe(false);
    expect(text()).not.toContain("Unsaved changes");
  });

  it("keeps Live preview but drops the unsaved mark when an edit is reverted by hand", () => {
    showManager({ globalEnvironments: [environment("Dev", [row("host", "old")])], activeGlobalEnvironmentId: "env-Dev" });
    openInEditor("Dev");
    typeInto(valueFields()[0], "new");
    typeInto(valueFields()[0], "old");
    expect(text()).toContain("Live preview");
    expect(text()).not.toContain("Unsaved changes");
    expect(getByRole("button", "Save changes").hasAttribute("disabled")).toBe(true);
    expect(getByRole("button", "Reset").hasAttribute("disabled")).toBe(true);
  });

  it("cannot save a blank name, saves a name trimmed, and Escape in the name field puts the stored name back", async () => {
    const { ui } = showManager({ globalEnvironments: [environment("Dev")] });
    openInEditor("Dev");
    await pressButton("Rename");
    const nameField = getByRole("textbox", "Environment name");
    typeInto(nameField, "   ");
    expect(getByRole("button", "Save changes").hasAttribute("disabled")).toBe(true);
    keyDown(nameField, "Escape");
    expect(getByRole("heading", "Dev")).toBeTruthy();
    expect(ui().environmentManagerOpen).toBe(true);

    await pressButton("Rename");
    typeInto(getByRole("textbox", "Environment name"), "  Staging  ");
    keyDown(getByRole("textbox", "Environment name"), "Enter");
    await pressButton("Save changes");
    expect(rows.updateEnvironment).toHaveBeenCalledWith("env-Dev", { name: "Staging", variables: [] });
    expect(getByRole("heading", "Staging")).toBeTruthy();
  });

  it("keeps the edited name, the rows and the unsaved mark when the save fails on a name in use", async () => {
    const { state } = showManager({ globalEnvironments: [environment("Dev", [row("k", "v")]), environment("Prod")] });
    openInEditor("Dev");
    typeInto(valueFields()[0], "edited");
    await pressButton("Rename");
    typeInto(getByRole("textbox", "Environment name"), "Prod");
    keyDown(getByRole("textbox", "Environment name"), "Enter");
    await pressButton("Save changes");
    expect(rows.updateEnvironment).toHaveBeenCalled();
    expect(getByRole("heading", "Prod")).toBeTruthy();
    expect(valueFields()[0].value).toBe("edited");
    expect(text()).toContain("Unsaved changes");
    expect(state().dirty).toBe(true);
    expect(state().liveVariablesByEnvId["env-Dev"]?.[0].value).toBe("edited");
  });

  it("keeps the rows of an environment left unsaved as live rows and shows them unsaved when it is opened again", () => {
    const { state } = showManager({ globalEnvironments: [environment("Dev", [row("k", "v")]), environment("Prod")] });
    openInEditor("Dev");
    typeInto(valueFields()[0], "edited");
    openInEditor("Prod");
    expect(state().dirty).toBe(false);
    expect(text()).not.toContain("Unsaved changes");
    openInEditor("Dev");
    expect(valueFields()[0].value).toBe("edited");
    expect(text()).toContain("Unsaved changes");
    expect(state().dirty).toBe(true);
  });

  it("adds, edits and removes rows, keeping the other fields of a row", () => {
    const secretRow = { ...row("token", "s3"), secret: true };
    const { state } = showManager({ globalEnvironments: [environment("Dev", [secretRow])] });
    openInEditor("Dev");
    typeInto(valueFields()[0], "s4");
    expect(state().liveVariablesByEnvId["env-Dev"]).toEqual([{ ...secretRow, value: "s4" }]);
    click(getByRole("button", "Add variable"));
    expect(state().liveVariablesByEnvId["env-Dev"]).toHaveLength(2);
    expect(state().liveVariablesByEnvId["env-Dev"][1]).toMatchObject({ key: "", value: "", enabled: true });
    click(queryAllByRole("button").filter((button) => button.getAttribute("aria-label") === "Remove variable")[0]);
    expect(state().liveVariablesByEnvId["env-Dev"].map((entry) => entry.key)).toEqual([""]);
  });
});

describe("confirmations", () => {
  it("asks before closing with unsaved changes: declining keeps everything, consenting drops the live rows", async () => {
    const { state, ui } = showManager({ globalEnvironments: [environment("Dev", [row("k", "v")])] });
    openInEditor("Dev");
    typeInto(valueFields()[0], "edited");
    const confirm = vi.spyOn(window, "confirm").mockReturnValue(false);
    await pressButton("Close");
    expect(confirm).toHaveBeenCalledWith(DISCARD_ENVIRONMENT_CHANGES);
    expect(ui().environmentManagerOpen).toBe(true);
    expect(valueFields()[0].value).toBe("edited");
    expect(state().liveVariablesByEnvId["env-Dev"]).toBeDefined();

    confirm.mockReturnValue(true);
    await pressButton("Close");
    expect(ui().environmentManagerOpen).toBe(false);
    expect(state().liveVariablesByEnvId).toEqual({});
    expect(state().dirty).toBe(false);
  });

  it("closes without asking when nothing is unsaved", async () => {
    const { ui } = showManager({ globalEnvironments: [environment("Dev")] });
    const confirm = vi.spyOn(window, "confirm");
    await pressButton("Close");
    expect(confirm).not.toHaveBeenCalled();
    expect(ui().environmentManagerOpen).toBe(false);
  });

  it("deletes an environment only when the user consents", async () => {
    const { state } = showManager({ globalEnvironments: [environment("Dev")] });
    const confirm = vi.spyOn(window, "confirm").mockReturnValue(false);
    await pressButton("Delete", listRow("Dev"));
    expect(confirm).toHaveBeenCalledWith('Delete "Dev"? This cannot be undone.');
    expect(rows.deleteEnvironment).not.toHaveBeenCalled();
    confirm.mockReturnValue(true);
    await pressButton("Delete", listRow("Dev"));
    expect(rows.deleteEnvironment).toHaveBeenCalledWith("env-Dev");
    expect(state().globalEnvironments).toEqual([]);
    expect(text()).toContain("No environments yet.");
  });
});
