import * as monaco from "monaco-editor/editor/editor.api";
// editor.api leaves the suggestion widget out; completion providers need it.
import "monaco-editor/editor/contrib/suggest/browser/suggestController";
import "monaco-editor/language/json/monaco.contribution";
import EditorWorker from "monaco-editor/editor/editor.worker?worker";
import JsonWorker from "monaco-editor/language/json/json.worker?worker";
import { useEffect, useRef } from "react";
import type { CodeEditorProps } from "./CodeEditor";
import { registerGraphqlLanguage } from "./graphqlLanguage";

// Workers come from the program's own files; nothing is fetched from a network.
const environment = globalThis as { MonacoEnvironment?: monaco.Environment };
environment.MonacoEnvironment ??= {
  getWorker: (_id: string, label: string) => (label === "json" ? new JsonWorker() : new EditorWorker()),
};

export default function MonacoEditor({ value, language, theme, onChange, onOpen, ariaLabel }: CodeEditorProps) {
  const host = useRef<HTMLDivElement>(null);
  const editor = useRef<monaco.editor.IStandaloneCodeEditor | null>(null);
  const latest = useRef({ onChange, value });
  latest.current = { onChange, value };

  useEffect(() => {
    if (!host.current) return;
    // The language must exist before a model is created in it.
    if (language === "graphql") registerGraphqlLanguage(monaco);
    const created = monaco.editor.create(host.current, {
      value,
      language,
      theme,
      ariaLabel,
      minimap: { enabled: false },
      fontSize: 13,
      wordWrap: "on",
      scrollBeyondLastLine: false,
      automaticLayout: true,
      scrollbar: { verticalScrollbarSize: 8, horizontalScrollbarSize: 8 },
    });
    editor.current = created;
    const subscription = created.onDidChangeModelContent(() => {
      const text = created.getValue() ?? "";
      if (text !== latest.current.value) latest.current.onChange(text);
    });
    onOpen?.(created, monaco);
    return () => {
      subscription.dispose();
      created.getModel()?.dispose();
      created.dispose();
      editor.current = null;
    };
    // Built once per mount; value, language and theme follow below.
  }, []);

  useEffect(() => {
    const model = editor.current?.getModel();
    if (model && model.getValue() !== value) model.setValue(value);
  }, [value]);

  useEffect(() => {
    monaco.editor.setTheme(theme);
  }, [theme]);

  return <div ref={host} data-code-editor={language} className="size-full min-h-[200px] overflow-hidden" />;
}
