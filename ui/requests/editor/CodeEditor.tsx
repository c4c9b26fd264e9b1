import { lazyCodeEditor, type CodeEditorProps as SharedCodeEditorProps } from "../../foundation/codeEditor";
import type { EditorSetup } from "./useEditorVariableSupport";

export interface CodeEditorProps extends Pick<SharedCodeEditorProps, "value" | "onChange" | "language" | "theme" | "readOnly" | "onSave" | "formatOnPaste" | "label"> {
  /** Run once when the editor has been created. */
  setup?: EditorSetup;
}

// The editor is a large part of the program; it loads on first use, never at boot.
const LazyEditor = lazyCodeEditor(() => import("./MonacoEditor"));

const EDITOR_OPTIONS = {
  suggestOnTriggerCharacters: true,
  quickSuggestions: { other: true, comments: true, strings: true },
  padding: { top: 8, bottom: 8 },
} as const;

export function CodeEditor({ setup, ...props }: CodeEditorProps) {
  return <LazyEditor {...props} onOpen={setup} options={EDITOR_OPTIONS} />;
}
