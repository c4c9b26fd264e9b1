export { CodeEditor, PlainText, lazyCodeEditor, preloadCodeEditor, type CodeEditorInstance, type CodeEditorOptions, type CodeEditorProps, type MonacoApi } from "./CodeEditor";
