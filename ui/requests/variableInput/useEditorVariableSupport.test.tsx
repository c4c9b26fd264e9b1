import { act, useEffect } from "react";
import { Provider } from "react-redux";
import { describe, expect, it, vi } from "vitest";
import { render } from "../../foundation/kit/testing";
import type { AppStore } from "../../foundation/appStore";
import { setLiveEnvironmentVariables } from "../environments";
import type { MonacoApi } from "../../foundation/codeEditor";
import type { CodeEditor } from "./codeEditorCompletion";
import { environment, folder, row, variablesStore } from "./testFixtures";

// The shared source and the registry live for the life of the page; each test loads them afresh.
async function load() {
  vi.resetModules();
  const completion = await import("./codeEditorCompletion");
  const support = await import("./useEditorVariableSupport");
  return { ...completion, ...support };
}

function fakeEditor() {
  let listener: (() => void) | null = null;
  const dispose = vi.fn(() => (listener = null));
  const editor = {
    onDidChangeModelContent: (next: () => void) => {
      listener = next;
      return { dispose };
    },
  };
  return { editor: editor as unknown as CodeEditor, dispose, listening: () => listener !== null };
}

const api = {
  languages: { CompletionItemKind: { Constant: 14, Field: 3, Variable: 4 }, registerCompletionItemProvider: vi.fn(() => ({ dispose() {} })) },
} as unknown as MonacoApi;

describe("variable support for code editors", () => {
  it("shares the catalog of the editor that attached or changed last, and releases its trigger when the view goes", async () => {
    const { useEditorVariableSupport, currentVariableSuggestions } = await load();
    const store: AppStore = variablesStore(
      {
        collectionEnvironments: { a: [environment("ea", [row("fromA", "1")], "a")], b: [environment("eb", [row("fromB", "2")], "b")] },
        activeCollectionEnvironmentIds: { a: "ea", b: "eb" },
      },
      [folder("a", null), folder("b", null)],
    );
    const editors = { a: fakeEditor(), b: fakeEditor() };
    const afterMount = vi.fn();

    function Editor({ collectionId }: { collectionId: "a" | "b" }) {
      const { enhanceOnMount } = useEditorVariableSupport(collectionId);
      useEffect(() => enhanceOnMount(["json"], afterMount)(editors[collectionId].editor, api), []);
      return null;
    }

    const names = () => currentVariableSuggestions().filter((entry) => entry.kind !== "dynamic").map((entry) => entry.name);
    const view = render(
      <Provider store={store}>
        <Editor collectionId="a" />
      </Provider>,
    );
    expect(names()).toEqual(["fromA"]);
    view.rerender(
      <Provider store={store}>
        <Editor collectionId="a" />
        <Editor collectionId="b" />
      </Provider>,
    );
    expect(names()).toEqual(["fromB"]);
    act(() => {
      store.dispatch(setLiveEnvironmentVariables({ envId: "ea", variables: [row("fromA", "1"), row("alsoA", "3")] }));
    });
    expect(names()).toEqual(["alsoA", "fromA"]);
    expect(afterMount).toHaveBeenCalledWith(editors.b.editor, api);
    expect(vi.mocked(api.languages.registerCompletionItemProvider)).toHaveBeenCalledTimes(1);

    view.rerender(
      <Provider store={store}>
        <Editor collectionId="a" />
      </Provider>,
    );
    expect(editors.b.dispose).toHaveBeenCalled();
    expect(editors.a.listening()).toBe(true);
  });
});
