import * as monaco from "monaco-editor";
import { useEffect, useRef } from "react";

export interface CodeEditorPaneProps {
  code: string;
  /** The code editor's language id. */
  language: string;
  /** The code editor's theme id, "light" or "vs-dark". */
  theme: string;
  height: number;
}

/** A read-only code editor showing one text. */
export function CodeEditorPane({ code, language, theme, height }: CodeEditorPaneProps) {
  const host = useRef<HTMLDivElement>(null);
  const editor = useRef<monaco.editor.IStandaloneCodeEditor | null>(null);

  useEffect(() => {
    if (!host.current) return;
    const created = monaco.editor.create(host.current, {
      value: code,
      language,
      theme,
      readOnly: true,
      // The text area refuses input too, not only the editor's own commands.
      domReadOnly: true,
      minimap: { enabled: false },
      fontSize: 13,
      lineNumbers: "on",
      wordWrap: "on",
      scrollBeyondLastLine: false,
      automaticLayout: true,
      padding: { top: 12, bottom: 12 },
      renderLineHighlight: "none",
      contextmenu: true,
      folding: true,
    });
    editor.current = created;
    return () => {
      created.getModel()?.dispose();
      created.dispose();
      editor.current = null;
    };
    // Created once; the effects below carry later changes into it.
  }, []);

  useEffect(() => {
    const model = editor.current?.getModel();
    if (model && model.getValue() !== code) model.setValue(code);
  }, [code]);

  useEffect(() => {
    const model = editor.current?.getModel();
    if (model) monaco.editor.setModelLanguage(model, language);
  }, [language]);

  useEffect(() => {
    monaco.editor.setTheme(theme);
  }, [theme]);

  return <div ref={host} className="w-full overflow-hidden rounded-md border" style={{ height }} />;
}
