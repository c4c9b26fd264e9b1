import { act } from "react";
import { Provider } from "react-redux";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { click, getByRole, keyDown, press, queryAllByRole, render, stubResizeObserver } from "../../foundation/kit/testing";
import { createRequestDraft, type RequestDraft } from "../../foundation/model";
import { makeTestStore } from "../../foundation/appStore/testStore";
import type { RootState } from "../../foundation/store";
import { environmentsInitialState } from "../environments";
import "../register";
import { CODEGEN_PREFS_KEY } from "./index";
import { CodeSnippetDialog, CodeSnippetView } from "./views";

// The code editor needs a real browser; the stand-in shows what it was given.
vi.mock("./CodeEditorPane", () => ({
  CodeEditorPane: (props: { code: string; language: string; theme: string }) => (
    <pre data-testid="code" data-language={props.language} data-theme={props.theme}>
      {props.code}
    </pre>
  ),
}));

beforeEach(stubResizeObserver);
afterEach(() => {
  localStorage.clear();
  vi.useRealTimers();
});

const request = (fields: Partial<RequestDraft> = {}): RequestDraft => ({
  ...createRequestDraft("Snippet"),
  url: "https://{{host}}/items",
  ...fields,
});

// A global environment with one variable, active.
const environments: RootState["environments"] = {
  ...environmentsInitialState(),
  activeGlobalEnvironmentId: "env-1",
  globalEnvironments: [
    {
      id: "env-1",
      workspace_id: "default-workspace",
      collection_id: null,
      name: "Dev",
      variables: [{ id: "v", key: "host", value: "api.test", enabled: true }],
      sort_order: 0,
      created_at: 1,
      updated_at: 1,
    },
  ],
};

function showDialog(draft: RequestDraft, settings: Partial<RootState["settings"]> = {}) {
  const store = makeTestStore({ environments });
  if (settings.theme) store.dispatch({ type: "settings/setTheme", payload: settings.theme });
  const view = (next: RequestDraft) => (
    <Provider store={store}>
      <CodeSnippetDialog open onOpenChange={() => {}} draft={next} />
    </Provider>
  );
  const rendered = render(view(draft));
  return { rerender: (next: RequestDraft) => rendered.rerender(view(next)) };
}

const code = () => document.querySelector<HTMLElement>('[data-testid="code"]')!;
const pressedClient = () =>
  queryAllByRole("button", getByRole("group", "Client library"))
    .filter((button) => button.getAttribute("aria-pressed") === "true")
    .map((button) => button.textContent);
const clientButtons = () => queryAllByRole("button", getByRole("group", "Client library")).map((button) => button.textContent);
const stored = () => JSON.parse(localStorage.getItem(CODEGEN_PREFS_KEY) ?? "null");

function chooseLanguage(label: string): void {
  keyDown(getByRole("combobox", "Language"), "Enter");
  const option = getByRole("option", label);
  press(option, "pointerdown");
  press(option, "pointerup");
  click(option);
}

describe("CodeSnippetDialog", () => {
  it("opens on Shell and cURL with variables filled in when nothing is stored, and stores that choice", () => {
    showDialog(request());
    expect(getByRole("combobox", "Language").textContent).toBe("Shell");
    expect(pressedClient()).toEqual(["cURL"]);
    expect(getByRole("checkbox", "Interpolate Variables").getAttribute("aria-checked")).toBe("true");
    expect(code().textContent).toBe("curl 'https://api.test/items'");
    expect(code().dataset.language).toBe("shell");
    expect(stored()).toEqual({ languageId: "shell", clientId: "curl", interpolateVariables: true });
  });

  it("opens a stored Python with a client it lacks on requests", () => {
    localStorage.setItem(CODEGEN_PREFS_KEY, '{"languageId":"python","clientId":"curl","interpolateVariables":true}');
    showDialog(request());
    expect(getByRole("combobox", "Language").textContent).toBe("Python");
    expect(pressedClient()).toEqual(["requests"]);
    expect(code().dataset.language).toBe("python");
  });

  it("shows a stored language it does not know as no language, no clients and the cURL snippet as plain text", () => {
    localStorage.setItem(CODEGEN_PREFS_KEY, '{"languageId":"cobol","clientId":"x","interpolateVariables":false}');
    showDialog(request());
    expect(getByRole("combobox", "Language").textContent).toBe("Language");
    expect(clientButtons()).toEqual([]);
    expect(code().textContent).toBe("curl 'https://{{host}}/items'");
    expect(code().dataset.language).toBe("plaintext");
  });

  it("keeps a client both languages have and otherwise takes the new language's first", () => {
    localStorage.setItem(CODEGEN_PREFS_KEY, '{"languageId":"javascript","clientId":"axios","interpolateVariables":true}');
    showDialog(request());
    chooseLanguage("Node.js");
    expect(pressedClient()).toEqual(["axios"]);
    click(getByRole("button", "http"));
    expect(stored()).toEqual({ languageId: "nodejs", clientId: "native-http", interpolateVariables: true });
    chooseLanguage("Python");
    expect(pressedClient()).toEqual(["requests"]);
    expect(stored()).toEqual({ languageId: "python", clientId: "requests", interpolateVariables: true });
  });

  it("shows references as written when interpolation is unchecked and fills them in again when checked", () => {
    showDialog(request());
    const box = getByRole("checkbox", "Interpolate Variables");
    click(box);
    expect(code().textContent).toBe("curl 'https://{{host}}/items'");
    expect(stored().interpolateVariables).toBe(false);
    click(box);
    expect(code().textContent).toBe("curl 'https://api.test/items'");
  });

  it("follows edits of the request while open", () => {
    const { rerender } = showDialog(request());
    rerender(request({ url: "https://{{host}}/other" }));
    expect(code().textContent).toBe("curl 'https://api.test/other'");
  });

  it.each([
    ["dark", false, "vs-dark"],
    ["light", true, "light"],
    ["system", true, "vs-dark"],
    ["system", false, "light"],
  ] as const)("uses the editor theme for the app theme %s (platform dark: %s): %s", (theme, platformDark, expected) => {
    vi.stubGlobal("matchMedia", (query: string) => ({
      matches: platformDark && query.includes("dark"),
      addEventListener: () => {},
      removeEventListener: () => {},
    }));
    showDialog(request(), { theme });
    expect(code().dataset.theme).toBe(expected);
  });
});

describe("CodeSnippetView", () => {
  function showView(writeText: (text: string) => Promise<void>) {
    vi.stubGlobal("navigator", { ...navigator, clipboard: { writeText } });
    render(<CodeSnippetView code="curl x" language="shell" theme="light" />);
  }
  const copyButton = () => getByRole("button", document.querySelector('[aria-label="Copied"]') ? "Copied" : "Copy code");
  const clickCopy = async () => {
    await act(async () => {
      copyButton().dispatchEvent(new MouseEvent("click", { bubbles: true }));
      await Promise.resolve();
    });
  };
  const liveText = () => document.querySelector('[aria-live="polite"]')!.textContent;

  it("reads Copied from the first success until 1,500 ms after it, however often it is pressed again", async () => {
    vi.useFakeTimers();
    const writeText = vi.fn(() => Promise.resolve());
    showView(writeText);
    await clickCopy();
    expect(writeText).toHaveBeenCalledWith("curl x");
    expect(copyButton().textContent).toBe("Copied");
    expect(liveText()).toBe("Code copied to clipboard");
    act(() => vi.advanceTimersByTime(1000));
    await clickCopy();
    act(() => vi.advanceTimersByTime(499));
    expect(copyButton().textContent).toBe("Copied");
    act(() => vi.advanceTimersByTime(1));
    expect(copyButton().textContent).toBe("Copy");
    expect(liveText()).toBe("");
  });

  it("says Copy failed when the clipboard refuses, and clears that on the next try", async () => {
    const writeText = vi.fn().mockRejectedValueOnce(new Error("denied")).mockResolvedValue(undefined);
    showView(writeText);
    await clickCopy();
    expect(getByRole("status").textContent).toBe("Copy failed");
    expect(copyButton().textContent).toBe("Copy");
    await clickCopy();
    expect(queryAllByRole("status")).toEqual([]);
    expect(copyButton().textContent).toBe("Copied");
  });
});
