import { act } from "react";
import { Provider } from "react-redux";
import { beforeEach, describe, expect, it, vi } from "vitest";
import * as db from "../db";
import { click, render } from "../kit/testing";
import type { AppSettings } from "../model";
import { makeTestStore } from "../appStore/testStore";
import { SettingsPanel } from "./SettingsPanel";
import { changeIgnoreSsl, changeTheme, changeTimeoutText, changeWorkspaceLayout, timeoutFromInput } from "./settingsChanges";

// The settings row is replaced by a variable; what is tested is what the panel writes and when the store follows.
vi.mock("../db", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../db")>()),
  saveSettings: vi.fn(),
  loadSettings: vi.fn(),
}));

let stored: AppSettings;
beforeEach(() => {
  vi.clearAllMocks();
  stored = { ...db.DEFAULT_SETTINGS, activeCollectionEnvironmentIds: {} };
  vi.mocked(db.saveSettings).mockImplementation(async (settings) => {
    stored = structuredClone(settings);
  });
  vi.mocked(db.loadSettings).mockImplementation(async () => structuredClone(stored));
});

describe("timeoutFromInput", () => {
  it.each([
    ["5", 5],
    ["45000", 45000],
    ["120abc", 120],
    ["007", 7],
    ["", 30000],
    ["0", 30000],
    ["abc", 30000],
    ["-", 30000],
    ["-5", 30000],
    ["-0", 30000],
    ["1.9", 1],
  ])("reads %j as %i ms", (text, value) => {
    expect(timeoutFromInput(text)).toBe(value);
  });
});

describe("settings changes", () => {
  it("applies the timeout at once and writes the whole settings record", async () => {
    const store = makeTestStore();
    const done = store.dispatch(changeTimeoutText("5"));
    expect(store.getState().settings.timeoutMs).toBe(5);
    await done;
    expect(stored).toEqual({ ...db.DEFAULT_SETTINGS, timeoutMs: 5 });
  });

  it("stores 30000 for an emptied or negative timeout", async () => {
    const store = makeTestStore();
    await store.dispatch(changeTimeoutText("12"));
    await store.dispatch(changeTimeoutText(""));
    expect(stored.timeoutMs).toBe(30000);
    await store.dispatch(changeTimeoutText("-250"));
    expect(stored.timeoutMs).toBe(30000);
    expect(store.getState().settings.timeoutMs).toBe(30000);
  });

  it("changes the layout only once its write has succeeded", async () => {
    const store = makeTestStore();
    let finishWrite!: () => void;
    vi.mocked(db.saveSettings).mockImplementationOnce(() => new Promise<void>((resolve) => (finishWrite = resolve)));
    const done = store.dispatch(changeWorkspaceLayout("horizontal"));
    await vi.waitFor(() => expect(finishWrite).toBeTypeOf("function"));
    expect(store.getState().settings.workspaceLayout).toBe("vertical");
    finishWrite();
    await done;
    expect(store.getState().settings.workspaceLayout).toBe("horizontal");
  });

  it("keeps a theme or certificate change in effect when its write fails, but not a layout change", async () => {
    vi.mocked(db.saveSettings).mockRejectedValue("database is locked");
    const store = makeTestStore();
    await store.dispatch(changeTheme("dark"));
    await store.dispatch(changeIgnoreSsl(true));
    await store.dispatch(changeWorkspaceLayout("horizontal"));
    expect(store.getState().settings).toMatchObject({ theme: "dark", ignoreSsl: true, workspaceLayout: "vertical" });
  });

  it("writes the other settings as the slice holds them", async () => {
    const store = makeTestStore();
    await store.dispatch(changeIgnoreSsl(true));
    await store.dispatch(changeTheme("light"));
    expect(stored).toMatchObject({ theme: "light", ignoreSsl: true, timeoutMs: 30000, workspaceLayout: "vertical", sidebarCollapsed: false });
  });
});

describe("SettingsPanel", () => {
  const show = () => {
    const store = makeTestStore();
    return { store, ...render(<Provider store={store}><SettingsPanel /></Provider>) };
  };

  // React tracks an input's value itself; set it the way a browser would before the input event.
  const typeInto = (input: HTMLInputElement, text: string) => {
    act(() => {
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!.call(input, text);
      input.dispatchEvent(new Event("input", { bubbles: true }));
    });
  };

  it("shows its three sections with the layout cards and the stored timeout", () => {
    const { container } = show();
    expect(Array.from(container.querySelectorAll("h3")).map((heading) => heading.textContent)).toEqual(["Appearance", "Layout", "Network"]);
    const cards = Array.from(container.querySelectorAll("button[aria-pressed]"));
    expect(cards.map((card) => [card.textContent, card.getAttribute("aria-pressed")])).toEqual([
      ["VerticalResponse below", "true"],
      ["HorizontalResponse beside", "false"],
    ]);
    expect(container.querySelector<HTMLInputElement>('input[type="number"]')!.value).toBe("30000");
    expect(container.textContent).toContain("Disable certificate verification (use with caution)");
  });

  it("shows 30000 as soon as the timeout field is emptied", async () => {
    const { store, container } = show();
    const input = container.querySelector<HTMLInputElement>('input[type="number"]')!;
    typeInto(input, "250");
    expect(store.getState().settings.timeoutMs).toBe(250);
    typeInto(input, "");
    expect(input.value).toBe("30000");
    await vi.waitFor(() => expect(stored.timeoutMs).toBe(30000));
  });

  it("writes again when the chosen arrangement's card is pressed, changing nothing", async () => {
    const { store, container } = show();
    click(container.querySelector('button[aria-pressed="true"]')!);
    await vi.waitFor(() => expect(db.saveSettings).toHaveBeenCalledTimes(1));
    expect(store.getState().settings.workspaceLayout).toBe("vertical");
  });

  it("moves the selection to the other card after its write", async () => {
    const { container } = show();
    click(container.querySelector('button[aria-pressed="false"]')!);
    await vi.waitFor(() => expect(container.querySelector('button[aria-pressed="true"]')!.textContent).toBe("HorizontalResponse beside"));
    expect(stored.workspaceLayout).toBe("horizontal");
  });

  it("toggles certificate checking off with the switch", async () => {
    const { store, container } = show();
    click(container.querySelector('button[role="switch"]')!);
    expect(store.getState().settings.ignoreSsl).toBe(true);
    await vi.waitFor(() => expect(stored.ignoreSsl).toBe(true));
  });
});
