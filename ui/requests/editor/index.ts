// The request editor and the key-value, form-data, authentication and script editors it is built from.
export { RequestEditor, EDITOR_SECTIONS, type EditorSection } from "./RequestEditor";
export { applyDraftChanges } from "./applyDraftChanges";
export { AUTH_TYPE_OPTIONS, AuthEditor, type AuthEditorProps } from "./AuthEditor";
export { FormDataEditor, type FormDataEditorProps } from "./FormDataEditor";
export { KeyValueEditor, type KeyValueEditorProps } from "./KeyValueEditor";
export { MaskedVariableInput, type MaskedVariableInputProps } from "./MaskedVariableInput";
export { ScriptEditor, ScriptsEditor, type ScriptEditorProps, type ScriptsEditorProps } from "./ScriptsEditor";
export { CodeEditor, type CodeEditorProps } from "./CodeEditor";
export { useEditorVariableSupport, type EditorSetup } from "./useEditorVariableSupport";
export { useEditorTheme } from "./useEditorTheme";
export {
  authForType,
  beautifyChanges,
  bodyTypeChanges,
  minifyChanges,
  paramsChanges,
  urlChanges,
  withChosenFiles,
  withFieldType,
  withoutFile,
  withoutFiles,
} from "./draftEdits";
