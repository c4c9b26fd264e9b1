import { CodeEditor as SharedCodeEditor, type CodeEditorProps as SharedCodeEditorProps } from "../../foundation/codeEditor";
import type { EditorSetup } from "./useEditorVariableSupport";

export interface CodeEditorProps extends Pick<SharedCodeEditorProps, "value" | "onChange" | "language" | "theme" | "readOnly" | "onSave" | "formatOnPaste" | "label" | "path" | "style"> {
  /** Run once when the editor has been created. */
  setup?: EditorSetup;
  /** Options over the request editor's. */
  options?: SharedCodeEditorProps["options"];
}

const EDITOR_OPTIONS = {
  suggestOnTriggerCharacters: true,
  quickSuggestions: { other: true, comments: true, strings: true },
  padding: { top: 8, bottom: 8 },
} as const;

/** The shared code editor, which loads on first use, with the request editor's options. */
export function CodeEditor({ setup, options, ...props }: CodeEditorProps) {
  return <SharedCodeEditor {...props} onOpen={setup} options={options ? { ...EDITOR_OPTIONS, ...options } : EDITOR_OPTIONS} />;
}
