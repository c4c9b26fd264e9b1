export { CodeEditor, lazyCodeEditor, type CodeEditorInstance, type CodeEditorOptions, type CodeEditorProps, type MonacoApi } from "./CodeEditor";
