import { act, useState } from "react";
import { Provider } from "react-redux";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import * as db from "../../foundation/db";
import { DEFAULT_SETTINGS } from "../../foundation/db";
import { nextTick, render } from "../../foundation/kit/testing";
import type { EnvironmentsState } from "../environments";
import { environment, folder, row, variablesStore } from "./testFixtures";
import { VariableInput } from "./index";

vi.mock("../../foundation/db", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../../foundation/db")>()),
  loadSettings: vi.fn(),
  saveSettings: vi.fn(),
}));

beforeEach(() => {
  vi.mocked(db.loadSettings).mockImplementation(async () => ({ ...DEFAULT_SETTINGS, activeCollectionEnvironmentIds: {} }));
  vi.mocked(db.saveSettings).mockResolvedValue(undefined);
});

const folders = [folder("col", null, [row("folderVar", "from-folder")])];
const withCollectionEnv: Partial<EnvironmentsState> = {
  globalEnvironments: [environment("g", [row("globalVar", "gv")])],
  collectionEnvironments: { col: [environment("c", [row("baseUrl", "http://127.0.0.1:1")], "col")] },
  activeGlobalEnvironmentId: "g",
  activeCollectionEnvironmentIds: { col: "c" },
};

function Field({ initial, onKeyDown, onChange }: { initial: string; onKeyDown?: () => void; onChange?: (value: string) => void }) {
  const [value, setValue] = useState(initial);
  return (
    <VariableInput
      value={value}
      collectionId="col"
      placeholder="Enter URL"
      onKeyDown={onKeyDown}
      onChange={(next) => {
        setValue(next);
        onChange?.(next);
      }}
    />
  );
}

function show(initial = "", environments: Partial<EnvironmentsState> = withCollectionEnv, extra: { onKeyDown?: () => void; onChange?: (value: string) => void } = {}) {
  const store = variablesStore(environments, folders);
  render(
    <Provider store={store}>
      <Field initial={initial} {...extra} />
    </Provider>,
  );
  return { store, input: document.querySelector<HTMLInputElement>('input[placeholder="Enter URL"]')! };
}

const setNativeValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;

function typeText(input: HTMLInputElement, text: string, caret = text.length) {
  act(() => {
    input.focus();
    setNativeValue.call(input, text);
    input.setSelectionRange(caret, caret);
    input.dispatchEvent(new Event("input", { bubbles: true }));
  });
}

function key(input: HTMLInputElement, keyName: string, modifiers: KeyboardEventInit = {}) {
  act(() => {
    input.dispatchEvent(new KeyboardEvent("keydown", { key: keyName, bubbles: true, cancelable: true, ...modifiers }));
  });
}

const list = () => document.querySelector<HTMLElement>('[role="listbox"][aria-label="Variable suggestions"]');
const optionNames = () => Array.from(list()?.querySelectorAll('[role="option"] .font-mono') ?? []).map((element) => element.textContent);
const optionKinds = () => Array.from(list()?.querySelectorAll<HTMLElement>('[role="option"]') ?? []).map((element) => element.dataset.suggestionKind);
const flushFrame = () => act(() => new Promise<void>((resolve) => requestAnimationFrame(() => resolve())));

afterEach(() => {
  delete (document as { elementFromPoint?: unknown }).elementFromPoint;
});

describe("completion in a variable field", () => {
  it("opens on two braces with environment and folder entries before the dynamic ones", () => {
    const { input } = show();
    typeText(input, "{{");
    expect(input.getAttribute("aria-expanded")).toBe("true");
    const kinds = optionKinds();
    expect(optionNames().slice(0, 3)).toEqual(["baseUrl", "globalVar", "folderVar"]);
    expect(kinds.slice(0, 3)).toEqual(["environment", "environment", "folder"]);
    expect(kinds.slice(3).every((kind) => kind === "dynamic")).toBe(true);
  });

  it("accepts with Enter instead of passing it on, consuming closing braces after the caret", async () => {
    const onKeyDown = vi.fn();
    const { input } = show("", withCollectionEnv, { onKeyDown });
    typeText(input, "{{bas}}/users", 5);
    expect(optionNames()).toEqual(["baseUrl"]);
    key(input, "Enter");
    expect(onKeyDown).not.toHaveBeenCalled();
    expect(input.value).toBe("{{baseUrl}}/users");
    expect(list()).toBeNull();
    await flushFrame();
    expect(input.selectionStart).toBe(11);
    key(input, "Enter");
    expect(onKeyDown).toHaveBeenCalledTimes(1);
  });

  it("moves through entries with the arrows, wrapping, and closes on Escape", () => {
    const { input } = show();
    typeText(input, "{{Var");
    expect(optionNames()).toEqual(["globalVar", "folderVar"]);
    const selected = () => list()!.querySelector('[aria-selected="true"] .font-mono')!.textContent;
    expect(selected()).toBe("globalVar");
    key(input, "ArrowUp");
    expect(selected()).toBe("folderVar");
    key(input, "ArrowDown");
    expect(selected()).toBe("globalVar");
    key(input, "Escape");
    expect(list()).toBeNull();
  });

  it("shows no list after a line break or brace inside the reference, and says when nothing matches", () => {
    const { input } = show();
    typeText(input, "{{a{b");
    expect(list()).toBeNull();
    typeText(input, "{{zzzz-no-such");
    expect(list()?.textContent).toBe("No matching variables");
    key(input, "Tab");
    expect(input.value).toBe("{{zzzz-no-such");
  });

  it("closes the list on a press anywhere outside it", () => {
    const { input } = show();
    typeText(input, "{{");
    act(() => {
      document.body.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, cancelable: true }));
    });
    expect(list()).toBeNull();
  });

  it("closes when the focus leaves the input, telling the caller", async () => {
    const store = variablesStore(withCollectionEnv, folders);
    const onBlur = vi.fn();
    render(
      <Provider store={store}>
        <VariableInput value="" onChange={() => undefined} collectionId="col" placeholder="Enter URL" onBlur={onBlur} />
        <button type="button">elsewhere</button>
      </Provider>,
    );
    const input = document.querySelector<HTMLInputElement>('input[placeholder="Enter URL"]')!;
    typeText(input, "{{");
    expect(list()).not.toBeNull();
    act(() => document.querySelector<HTMLButtonElement>("button")!.focus());
    await nextTick();
    expect(list()).toBeNull();
    expect(onBlur).toHaveBeenCalledTimes(1);
  });

  it("never opens with suggestions turned off", () => {
    const store = variablesStore(withCollectionEnv, folders);
    render(
      <Provider store={store}>
        <VariableInput value="{{" onChange={() => undefined} collectionId="col" placeholder="Enter URL" enableSuggestions={false} />
      </Provider>,
    );
    const input = document.querySelector<HTMLInputElement>('input[placeholder="Enter URL"]')!;
    act(() => input.focus());
    expect(list()).toBeNull();
    expect(input.hasAttribute("aria-haspopup")).toBe(false);
  });

  it("accepts an entry pressed with the mouse", () => {
    const { input } = show();
    typeText(input, "x {{fol");
    const option = list()!.querySelector('[role="option"]')!;
    act(() => {
      option.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, cancelable: true }));
    });
    expect(input.value).toBe("x {{folderVar}}");
  });
});

describe("colouring references", () => {
  it.each([
    ["an environment variable", "{{baseUrl}}", "true"],
    ["a folder variable", "{{ folderVar }}", "true"],
    ["a dynamic variable", "{{$uuid}}", "true"],
    ["an unknown name", "{{nope}}", "false"],
  ])("marks %s as resolved=%s", (_case, value, resolved) => {
    const { input } = show(`${value}/path`);
    const segment = document.querySelector<HTMLElement>("[data-var-name]")!;
    expect(segment.dataset.resolved).toBe(resolved);
    expect(segment.className).toContain(resolved === "true" ? "text-[#49cc90]" : "decoration-dotted");
    expect(input.className).toContain("text-transparent");
  });

  it("shows the plain text without a layer when the value holds no reference", () => {
    const { input } = show("http://127.0.0.1/");
    expect(document.querySelector("[data-variable-layer]")).toBeNull();
    expect(input.className).not.toContain("text-transparent");
  });
});

describe("undo in a variable field", () => {
  it("undoes a burst with Ctrl+Z and restores it with Ctrl+Shift+Z or Ctrl+Y, never reaching the caller", () => {
    const onKeyDown = vi.fn();
    const { input } = show("a", withCollectionEnv, { onKeyDown });
    typeText(input, "ab");
    typeText(input, "abc");
    key(input, "z", { ctrlKey: true });
    expect(input.value).toBe("a");
    key(input, "Z", { ctrlKey: true, shiftKey: true });
    expect(input.value).toBe("abc");
    key(input, "z", { metaKey: true });
    key(input, "y", { ctrlKey: true });
    expect(input.value).toBe("abc");
    key(input, "z", { ctrlKey: true });
    key(input, "z", { ctrlKey: true });
    expect(input.value).toBe("a");
    expect(onKeyDown).not.toHaveBeenCalled();
  });
});

describe("the value card", () => {
  function doubleClickReference(input: HTMLInputElement, name: string) {
    const segment = document.querySelector<HTMLElement>(`[data-var-name="${name}"]`)!;
    (document as { elementFromPoint?: unknown }).elementFromPoint = () => segment;
    act(() => {
      input.dispatchEvent(new MouseEvent("dblclick", { bubbles: true, cancelable: true, clientX: 5, clientY: 5 }));
    });
    return document.querySelector<HTMLElement>('[data-variable-card="editing"]');
  }

  it.each([
    ["folder", "{{folderVar}}", "folderVar", "Folder", "from-folder"],
    ["dynamic", "{{$timestamp}}", "$timestamp", "Dynamic", null],
  ])("shows a %s value read-only", (_case, value, name, badge, expected) => {
    const { input } = show(value);
    const card = doubleClickReference(input, name)!;
    expect(card.querySelector("[data-scope-badge]")!.textContent).toBe(badge);
    const field = card.querySelector<HTMLInputElement>("input")!;
    expect(field.disabled).toBe(true);
    if (expected) expect(field.value).toBe(expected);
    else expect(field.value).not.toBe("");
  });

  it("creates an unresolved variable in the active collection environment, which then turns green", async () => {
    const { input, store } = show("{{newVar}}");
    expect(document.querySelector<HTMLElement>('[data-var-name="newVar"]')!.dataset.resolved).toBe("false");
    const card = doubleClickReference(input, "newVar")!;
    expect(card.textContent).toContain("Saving to");
    expect(card.textContent).toContain("Env c");
    expect(card.textContent).toContain("(Collection)");
    const field = card.querySelector<HTMLInputElement>('input[placeholder="Enter value"]')!;
    act(() => {
      setNativeValue.call(field, "created-value");
      field.dispatchEvent(new Event("input", { bubbles: true }));
    });
    key(field, "Enter");
    expect(document.querySelector("[data-variable-card]")).toBeNull();
    expect(store.getState().environments.liveVariablesByEnvId.c.at(-1)).toMatchObject({ key: "newVar", value: "created-value" });
    expect(document.querySelector<HTMLElement>('[data-var-name="newVar"]')!.dataset.resolved).toBe("true");
  });

  it("cancels with Escape without saving on the blur that follows", () => {
    const { input, store } = show("{{baseUrl}}");
    const card = doubleClickReference(input, "baseUrl")!;
    const field = card.querySelector<HTMLInputElement>("input")!;
    act(() => {
      setNativeValue.call(field, "changed");
      field.dispatchEvent(new Event("input", { bubbles: true }));
    });
    key(field, "Escape");
    act(() => field.blur());
    expect(store.getState().environments.liveVariablesByEnvId).toEqual({});
  });

  it("saves what was typed when a press outside the card takes the focus away", () => {
    const { input, store } = show("{{baseUrl}}");
    const card = doubleClickReference(input, "baseUrl")!;
    const field = card.querySelector<HTMLInputElement>("input")!;
    act(() => {
      field.focus();
      setNativeValue.call(field, "http://127.0.0.1:2");
      field.dispatchEvent(new Event("input", { bubbles: true }));
    });
    act(() => {
      document.body.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, cancelable: true }));
      field.blur();
    });
    expect(document.querySelector("[data-variable-card]")).toBeNull();
    expect(store.getState().environments.liveVariablesByEnvId.c).toEqual([{ ...row("baseUrl", "http://127.0.0.1:1"), value: "http://127.0.0.1:2" }]);
  });

  it("says how to enable editing when there is no environment", () => {
    const { input } = show("{{ghost}}", {});
    const card = doubleClickReference(input, "ghost")!;
    expect(card.querySelector<HTMLInputElement>("input")!.disabled).toBe(true);
    expect(card.textContent).toContain("Create or select an environment to edit variables.");
    expect(card.querySelector("[data-scope-badge]")!.textContent).toBe("Unresolved");
  });

  it("shows the hovered reference's value with a copy button", async () => {
    const writeText = vi.fn().mockResolvedValue(undefined);
    vi.stubGlobal("navigator", { ...navigator, clipboard: { writeText } });
    const { input } = show("{{baseUrl}}/x");
    const segment = document.querySelector<HTMLElement>('[data-var-name="baseUrl"]')!;
    (document as { elementFromPoint?: unknown }).elementFromPoint = () => segment;
    act(() => {
      input.dispatchEvent(new MouseEvent("mousemove", { bubbles: true, clientX: 3, clientY: 3 }));
    });
    await flushFrame();
    const card = document.querySelector<HTMLElement>('[data-variable-card="showing"]')!;
    expect(card.querySelector("[data-card-value]")!.textContent).toBe("http://127.0.0.1:1");
    expect(card.textContent).toContain("Double-click to edit");
    const copy = card.querySelector<HTMLButtonElement>('button[aria-label="Copy value"]')!;
    act(() => copy.click());
    await nextTick();
    expect(writeText).toHaveBeenCalledWith("http://127.0.0.1:1");
    act(() => {
      input.dispatchEvent(new MouseEvent("mouseout", { bubbles: true, relatedTarget: document.body }));
    });
    expect(document.querySelector("[data-variable-card]")).toBeNull();
  });
});
