// The loaded half of CodeEditor, kept as its own module so tests can stand a text area in for it.
export { default } from "../../foundation/codeEditor/MonacoEditor";
