import { CodeEditor } from "../../foundation/codeEditor";

export interface CodeEditorPaneProps {
  code: string;
  /** The code editor's language id. */
  language: string;
  /** The code editor's theme id, "light" or "vs-dark". */
  theme: string;
  height: number;
}

const PANE_OPTIONS = {
  // The text area refuses input too, not only the editor's own commands.
  domReadOnly: true,
  lineNumbers: "on",
  padding: { top: 12, bottom: 12 },
  renderLineHighlight: "none",
  contextmenu: true,
  folding: true,
} as const;

/** A read-only code editor showing one text. */
export function CodeEditorPane({ code, language, theme, height }: CodeEditorPaneProps) {
  return (
    <CodeEditor
      value={code}
      language={language}
      theme={theme}
      readOnly
      options={PANE_OPTIONS}
      className="w-full overflow-hidden rounded-md border"
      plainClassName="w-full overflow-auto whitespace-pre-wrap break-words rounded-md border p-3 font-mono text-[13px]"
      style={{ height }}
    />
  );
}
