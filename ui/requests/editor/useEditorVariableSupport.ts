import type * as Monaco from "monaco-editor/editor/editor.api";

// The `{{name}}` completion for code editors lives with the variable fields.
export { useEditorVariableSupport } from "../variableInput";

export type MonacoApi = typeof Monaco;
export type CodeEditorInstance = Monaco.editor.IStandaloneCodeEditor;
/** A step a code editor runs once, right after it was created. */
export type EditorSetup = (editor: CodeEditorInstance, monaco: MonacoApi) => void;
