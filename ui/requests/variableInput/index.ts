// Fields and code editors that hold `{{name}}` references: colouring, completion, value cards and in-place edits.
export { VariableInput, type VariableInputProps } from "./VariableInput";
export { VariableSuggestionList, type VariableSuggestionListProps } from "./VariableSuggestionList";
export { VariableHoverCard, type VariableHoverCardProps } from "./VariableHoverCard";
export {
  DYNAMIC_VARIABLE_CATALOG,
  collectVariableSuggestions,
  rankVariableSuggestions,
  scoreVariableMatch,
  shortenDetail,
  type VariableSourceLabel,
  type VariableSuggestion,
  type VariableSuggestionKind,
} from "./suggestions";
export { findOpenReference, insertVariableReference, splitVariableSegments, type OpenReference, type VariableSegment } from "./references";
export { placeSuggestionList, type ListPlacement } from "./placement";
export { buildVariableResolution, type ResolvedScope, type ResolvedVariable, type VariableResolution } from "./resolution";
export { defaultEditTarget, getEditTarget, updateVariable, type VariableEditTarget } from "./editing";
export {
  useVariableCatalog,
  useVariableEditing,
  useVariableResolver,
  useVariableSuggestionsForFolder,
  variableSuggestionsForFolder,
  type VariableEditing,
} from "./hooks";
export { BURST_WINDOW_MS, InputUndoHistory, UNDO_LIMIT, useInputUndoHistory } from "./undoHistory";
export {
  VARIABLE_SUGGEST_SOURCE,
  autoTriggerVariableSuggest,
  registerVariableCompletion,
  setVariableSuggestionSource,
  variableCompletionItems,
  type CodeEditor,
  type MonacoApi,
} from "./codeEditorCompletion";
export { useEditorVariableSupport, type EditorMountStep, type EditorVariableSupport } from "./useEditorVariableSupport";
