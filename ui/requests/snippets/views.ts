// The snippet dialog and its parts. Kept apart from the index because they
// load the code editor, which the generators and their callers do not need.
export { CodegenOptionsBar, type CodegenOptionsBarProps } from "./CodegenOptionsBar";
export { CodeSnippetView, type CodeSnippetViewProps } from "./CodeSnippetView";
export { CodeSnippetDialog, type CodeSnippetDialogProps } from "./CodeSnippetDialog";
