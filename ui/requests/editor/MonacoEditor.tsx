import * as monaco from "monaco-editor/editor/editor.api";
// editor.api leaves the suggestion widget out; completion providers need it.
import "monaco-editor/editor/contrib/suggest/browser/suggestController";
import "monaco-editor/language/json/monaco.contribution";
import "monaco-editor/languages/definitions/javascript/register";
import "monaco-editor/languages/definitions/typescript/register";
import "monaco-editor/languages/definitions/xml/register";
import EditorWorker from "monaco-editor/editor/editor.worker?worker";
import JsonWorker from "monaco-editor/language/json/json.worker?worker";
import { useEffect, useRef } from "react";
import type { CodeEditorProps } from "./CodeEditor";

// Workers come from the program's own files; nothing is fetched from a network.
const environment = globalThis as { MonacoEnvironment?: monaco.Environment };
environment.MonacoEnvironment ??= {
  getWorker: (_id: string, label: string) => (label === "json" ? new JsonWorker() : new EditorWorker()),
};

/** An editable code editor over one text. */
export default function MonacoEditor({ value, onChange, language, theme, readOnly = false, onSave, formatOnPaste = false, setup, label }: CodeEditorProps) {
  const host = useRef<HTMLDivElement>(null);
  const editor = useRef<monaco.editor.IStandaloneCodeEditor | null>(null);
  // Handlers change on every draw; the editor's commands read the latest ones.
  const handlers = useRef({ onChange, onSave });
  handlers.current = { onChange, onSave };
  const applying = useRef(false);

  useEffect(() => {
    if (!host.current) return;
    const created = monaco.editor.create(host.current, {
      value,
      language,
      theme,
      readOnly,
      minimap: { enabled: false },
      fontSize: 13,
      wordWrap: "on",
      scrollBeyondLastLine: false,
      automaticLayout: true,
      suggestOnTriggerCharacters: true,
      quickSuggestions: { other: true, comments: true, strings: true },
      formatOnPaste,
      ariaLabel: label,
      padding: { top: 8, bottom: 8 },
    });
    editor.current = created;
    created.onDidChangeModelContent(() => {
      if (!applying.current) handlers.current.onChange?.(created.getValue());
    });
    created.addCommand(monaco.KeyMod.CtrlCmd | monaco.KeyCode.KeyS, () => handlers.current.onSave?.());
    setup?.(created, monaco);
    return () => {
      created.getModel()?.dispose();
      created.dispose();
      editor.current = null;
    };
    // Built once per mount.
  }, []);

  useEffect(() => {
    const current = editor.current;
    const model = current?.getModel();
    if (!current || !model || model.getValue() === value) return;
    // A change from the store (Beautify, a reload) replaces the text without echoing it back.
    applying.current = true;
    try {
      current.executeEdits("store", [{ range: model.getFullModelRange(), text: value }]);
    } finally {
      applying.current = false;
    }
  }, [value]);

  useEffect(() => {
    const model = editor.current?.getModel();
    if (model) monaco.editor.setModelLanguage(model, language);
  }, [language]);

  useEffect(() => {
    editor.current?.updateOptions({ readOnly, formatOnPaste });
  }, [readOnly, formatOnPaste]);

  useEffect(() => {
    monaco.editor.setTheme(theme);
  }, [theme]);

  return <div ref={host} data-code-editor={language} className="size-full min-h-0 overflow-hidden" />;
}
