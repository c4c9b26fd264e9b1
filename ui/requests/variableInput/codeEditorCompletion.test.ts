// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { CodeEditor, MonacoApi } from "./codeEditorCompletion";
import { collectVariableSuggestions } from "./suggestions";

// The editor's provider registry and a text model over one string, enough for what completion calls.
function fakeApi() {
  const providers: Array<{ language: string; provider: { triggerCharacters?: string[]; provideCompletionItems: (...args: unknown[]) => unknown } }> = [];
  const api = {
    languages: {
      CompletionItemKind: { Constant: 14, Field: 3, Variable: 4 },
      registerCompletionItemProvider: vi.fn((language: string, provider: (typeof providers)[number]["provider"]) => {
        providers.push({ language, provider });
        return { dispose() {} };
      }),
    },
  };
  return { api: api as unknown as MonacoApi, providers };
}

function model(text: string) {
  const lineStarts = [0];
  for (let index = 0; index < text.length; index++) if (text[index] === "\n") lineStarts.push(index + 1);
  return {
    getValue: () => text,
    getLineContent: (lineNumber: number) => text.split("\n")[lineNumber - 1],
    getOffsetAt: ({ lineNumber, column }: { lineNumber: number; column: number }) => lineStarts[lineNumber - 1] + column - 1,
    getPositionAt: (offset: number) => {
      let line = lineStarts.length - 1;
      while (lineStarts[line] > offset) line--;
      return { lineNumber: line + 1, column: offset - lineStarts[line] + 1 };
    },
  };
}

// The registry and the shared source live for the life of the page, so each test gets a fresh module.
async function load() {
  vi.resetModules();
  return import("./codeEditorCompletion");
}

const catalog = collectVariableSuggestions({ userId: { value: "42", scope: "collection" } }, { userAgent: "agent  x" });

describe("completion in code editors", () => {
  it("answers ranked, incomplete entries that replace the open reference and its closing braces", async () => {
    const completion = await load();
    const { api } = fakeApi();
    completion.setVariableSuggestionSource(() => catalog);
    const text = 'const a = 1;\npm.get("{{user}}")';
    const list = completion.variableCompletionItems(api, model(text) as never, { lineNumber: 2, column: 15 });
    expect(list.incomplete).toBe(true);
    expect(list.suggestions.map((item) => item.label)).toEqual([
      { label: "userId", description: "collection" },
      { label: "userAgent", description: "folder" },
    ]);
    expect(list.suggestions[0]).toMatchObject({
      kind: 4,
      detail: "42",
      documentation: "collection: 42",
      insertText: "{{userId}}",
      range: { startLineNumber: 2, startColumn: 9, endLineNumber: 2, endColumn: 17 },
      sortText: "0_0000_userId",
      filterText: "{{userId",
      preselect: true,
    });
    expect(list.suggestions[1]).toMatchObject({ kind: 3, detail: "agent x", sortText: "0_0001_userAgent", preselect: false });
    const dynamic = completion.variableCompletionItems(api, model("{{$uu") as never, { lineNumber: 1, column: 6 });
    expect(dynamic.suggestions[0]).toMatchObject({ kind: 14, detail: "Random UUID", documentation: "dynamic: Random UUID" });
  });

  it.each([
    ["outside a reference", "plain text", 5],
    ["across a line break", "{{us\ner", 8],
    ["for a query nothing matches", "{{qqqq", 7],
  ])("answers nothing %s", async (_case, text, column) => {
    const completion = await load();
    completion.setVariableSuggestionSource(() => catalog);
    const lines = text.split("\n");
    const list = completion.variableCompletionItems(fakeApi().api, model(text) as never, { lineNumber: lines.length, column: column - (text.length - lines.at(-1)!.length) });
    expect(list.suggestions).toEqual([]);
  });

  it("registers one provider per language for the life of the page, triggered by braces and dollars", async () => {
    const completion = await load();
    const { api, providers } = fakeApi();
    completion.registerVariableCompletion(api, ["javascript", "typescript"]);
    completion.registerVariableCompletion(api, ["json", "javascript"]);
    expect(providers.map((entry) => entry.language)).toEqual(["javascript", "typescript", "json"]);
    expect(providers[0].provider.triggerCharacters).toEqual(["{", "$"]);
  });

  it("shares the catalog last set among all editors", async () => {
    const completion = await load();
    const { api, providers } = fakeApi();
    completion.registerVariableCompletion(api, ["json"]);
    completion.setVariableSuggestionSource(() => catalog);
    completion.setVariableSuggestionSource(() => collectVariableSuggestions({ other: { value: "1", scope: "global" } }, {}));
    const answer = providers[0].provider.provideCompletionItems(model("{{") as never, { lineNumber: 1, column: 3 }) as { suggestions: Array<{ label: { label: string } }> };
    expect(answer.suggestions[0].label.label).toBe("other");
  });
});

describe("opening suggestions automatically", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  function fakeEditor(text: string, column: number) {
    let onChange: (() => void) | null = null;
    const editor = {
      trigger: vi.fn(),
      getModel: () => model(text),
      getPosition: () => ({ lineNumber: 1, column }),
      onDidChangeModelContent: (listener: () => void) => {
        onChange = listener;
        return { dispose: () => (onChange = null) };
      },
    };
    return { editor: editor as unknown as CodeEditor & { trigger: typeof editor.trigger }, change: () => onChange?.() };
  }

  it("opens the list once after changes that leave the cursor in a reference, and stops when disposed", async () => {
    const completion = await load();
    const inside = fakeEditor('{"a": "{{us', 12);
    const dispose = completion.autoTriggerVariableSuggest(inside.editor);
    inside.change();
    inside.change();
    vi.runAllTimers();
    expect(inside.editor.trigger).toHaveBeenCalledTimes(1);
    expect(inside.editor.trigger).toHaveBeenCalledWith("korvane-variables", "editor.action.triggerSuggest", {});
    inside.change();
    dispose();
    vi.runAllTimers();
    expect(inside.editor.trigger).toHaveBeenCalledTimes(1);

    const outside = fakeEditor("{{a}} b", 8);
    completion.autoTriggerVariableSuggest(outside.editor);
    outside.change();
    vi.runAllTimers();
    expect(outside.editor.trigger).not.toHaveBeenCalled();
  });
});
