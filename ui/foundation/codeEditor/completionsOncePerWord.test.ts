import { describe, expect, it, vi } from "vitest";
import type * as Monaco from "monaco-editor/editor/editor.api";
import { completionsOncePerWord } from "./completionsOncePerWord";

/** A one-line model as the editor gives it to a provider: its words, its line and its version. */
function lineModel(text: string) {
  const state = { text, version: 1 };
  const model = {
    getVersionId: () => state.version,
    getLineContent: () => state.text,
    getWordUntilPosition: (position: { column: number }) => {
      const before = state.text.slice(0, position.column - 1);
      const word = /\w*$/.exec(before)![0];
      return { word, startColumn: position.column - word.length, endColumn: position.column };
    },
  };
  const edit = (next: string) => {
    state.text = next;
    state.version++;
  };
  return { model: model as unknown as Monaco.editor.ITextModel, edit, end: () => ({ lineNumber: 1, column: state.text.length + 1 }) as Monaco.Position };
}

const token = { isCancellationRequested: false } as Monaco.CancellationToken;
const INVOKE = { triggerKind: 0 } as Monaco.languages.CompletionContext;
const TRIGGER_CHARACTER = { triggerKind: 1, triggerCharacter: "." } as Monaco.languages.CompletionContext;

function counted(answer: (line: string) => Monaco.languages.CompletionItem[]) {
  const provide = vi.fn((model: Monaco.editor.ITextModel) => ({ suggestions: answer(model.getLineContent(1)) }));
  return { provide, provider: completionsOncePerWord({ triggerCharacters: ["."], provideCompletionItems: provide }) };
}

describe("completions asked once per word", () => {
  it.each([
    // [what is typed after the first answer, edits between, how many times the provider is asked in all]
    ["letters of the same word stand on the empty answer", ['"th', '"the', '"thee'], 1],
    ["a new word asks again", ['"th', '"th q', '"th qu'], 2],
    ["a letter taken back asks again, once", ['"th', '"t', '"th'], 2],
  ])("%s", async (_name, steps, asked) => {
    const { provide, provider } = counted(() => []);
    const { model, edit, end } = lineModel('"t');
    await provider.provideCompletionItems(model, end(), INVOKE, token);
    for (const step of steps) {
      edit(step);
      expect((await provider.provideCompletionItems(model, end(), INVOKE, token))?.suggestions).toEqual([]);
    }
    expect(provide).toHaveBeenCalledTimes(asked);
  });

  it("asks again after an edit elsewhere, and on every trigger character", async () => {
    const { provide, provider } = counted(() => []);
    const { model, edit, end } = lineModel("ab");
    await provider.provideCompletionItems(model, end(), INVOKE, token);
    // Another edit (a paste, a line elsewhere) moved the version by more than the word grew.
    edit("abc");
    edit("abc");
    await provider.provideCompletionItems(model, end(), INVOKE, token);
    expect(provide).toHaveBeenCalledTimes(2);
    edit("abc.");
    await provider.provideCompletionItems(model, end(), TRIGGER_CHARACTER, token);
    await provider.provideCompletionItems(model, end(), TRIGGER_CHARACTER, token);
    expect(provide).toHaveBeenCalledTimes(4);
  });

  it("keeps asking where the provider has entries", async () => {
    const entry = { label: "const" } as Monaco.languages.CompletionItem;
    const { provide, provider } = counted(() => [entry]);
    const { model, edit, end } = lineModel("c");
    for (const step of ["co", "con"]) {
      expect((await provider.provideCompletionItems(model, end(), INVOKE, token))?.suggestions).toEqual([entry]);
      edit(step);
    }
    await provider.provideCompletionItems(model, end(), INVOKE, token);
    expect(provide).toHaveBeenCalledTimes(3);
  });
});
