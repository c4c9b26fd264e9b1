import { CodeEditor } from "../../foundation/codeEditor";

export interface CodeViewProps {
  value: string;
  /** The code editor's language id. */
  language: string;
  /** "vs" or "vs-dark". */
  theme: string;
  fontSize?: number;
}

const VIEW_OPTIONS = {
  domReadOnly: true,
  lineNumbers: "on",
  lineNumbersMinChars: 3,
  glyphMargin: false,
  folding: true,
  renderLineHighlight: "none",
  overviewRulerLanes: 0,
  scrollbar: { verticalScrollbarSize: 8, horizontalScrollbarSize: 8 },
  padding: { top: 10, bottom: 10 },
} as const;

/** A read-only code view; until the editor has loaded it shows the text plainly. */
export function CodeView({ value, language, theme, fontSize = 12 }: CodeViewProps) {
  return <CodeEditor value={value} language={language} theme={theme} readOnly marker="data-code-view" options={{ ...VIEW_OPTIONS, fontSize }} />;
}
