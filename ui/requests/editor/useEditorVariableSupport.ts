import type * as Monaco from "monaco-editor/editor/editor.api";
import type { MonacoApi as SharedMonacoApi } from "../../foundation/codeEditor";

// The `{{name}}` completion for code editors lives with the variable fields.
export { useEditorVariableSupport } from "../variableInput";

export type MonacoApi = SharedMonacoApi;
export type CodeEditorInstance = Monaco.editor.IStandaloneCodeEditor;
/** A step a code editor runs once, right after it was created. */
export type EditorSetup = (editor: CodeEditorInstance, monaco: MonacoApi) => void;
