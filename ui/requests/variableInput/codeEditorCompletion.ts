// Type-only: the code editor is loaded lazily and hands its namespace in.
import type * as Monaco from "monaco-editor/editor/editor.api";
import { findOpenReference } from "./references";
import { rankVariableSuggestions, SUGGESTION_LIMIT, type VariableSuggestion } from "./suggestions";

export type MonacoApi = typeof Monaco;
/** The editors the page creates are standalone editors. */
export type CodeEditor = Monaco.editor.IStandaloneCodeEditor;

export const VARIABLE_SUGGEST_SOURCE = "korvane-variables";
export const VARIABLE_TRIGGER_CHARACTERS: readonly string[] = ["{", "$"];

// One catalog for every code editor of the page: the last one set.
let suggestionSource: () => readonly VariableSuggestion[] = () => [];
const registeredLanguages = new Set<string>();

export function setVariableSuggestionSource(source: () => readonly VariableSuggestion[]): void {
  suggestionSource = source;
}

export function currentVariableSuggestions(): readonly VariableSuggestion[] {
  return suggestionSource();
}

function completionKind(api: MonacoApi, entry: VariableSuggestion): Monaco.languages.CompletionItemKind {
  const kinds = api.languages.CompletionItemKind;
  if (entry.kind === "dynamic") return kinds.Constant;
  if (entry.kind === "folder") return kinds.Field;
  return kinds.Variable;
}

/**
 * The reference open at a position, its offsets counted in the position's line: a reference never spans a
 * line break, so the line is all that is read, not the whole text on every key.
 */
function openReferenceAt(model: Monaco.editor.ITextModel, position: Monaco.IPosition) {
  return findOpenReference(model.getLineContent(position.lineNumber), position.column - 1);
}

/** The editor's entries for the reference being typed at a position; none outside a reference. */
export function variableCompletionItems(
  api: MonacoApi,
  model: Monaco.editor.ITextModel,
  position: Monaco.IPosition,
): Monaco.languages.CompletionList {
  const reference = openReferenceAt(model, position);
  if (!reference) return { suggestions: [] };
  const ranked = rankVariableSuggestions(suggestionSource(), reference.query, SUGGESTION_LIMIT);
  if (ranked.length === 0) return { suggestions: [] };
  const line = position.lineNumber;
  const range = { startLineNumber: line, startColumn: reference.openStart + 1, endLineNumber: line, endColumn: reference.replaceEnd + 1 };
  return {
    // Asked again as typing goes on, so the editor never filters a stale list.
    incomplete: true,
    suggestions: ranked.map((entry, rank) => ({
      label: { label: entry.name, description: entry.sourceLabel },
      kind: completionKind(api, entry),
      detail: entry.detail || entry.sourceLabel,
      documentation: entry.detail ? `${entry.sourceLabel}: ${entry.detail}` : entry.sourceLabel,
      insertText: `{{${entry.name}}}`,
      range,
      sortText: `0_${String(rank).padStart(4, "0")}_${entry.name}`,
      filterText: `{{${entry.name}`,
      preselect: rank === 0,
    })),
  };
}

/** Registers the `{{` completion once per language for the life of the page. */
export function registerVariableCompletion(api: MonacoApi, languages: readonly string[]): void {
  for (const language of languages) {
    if (registeredLanguages.has(language)) continue;
    registeredLanguages.add(language);
    api.languages.registerCompletionItemProvider(language, {
      triggerCharacters: [...VARIABLE_TRIGGER_CHARACTERS],
      provideCompletionItems: (model, position) => variableCompletionItems(api, model, position),
    });
  }
}

/** Opens the suggestion list whenever an edit leaves the cursor inside an open reference. */
export function autoTriggerVariableSuggest(editor: Monaco.editor.ICodeEditor): () => void {
  let timer: ReturnType<typeof setTimeout> | null = null;
  const listener = editor.onDidChangeModelContent(() => {
    if (timer !== null) clearTimeout(timer);
    // After the editor has handled the change, so the cursor is where the edit left it.
    timer = setTimeout(() => {
      timer = null;
      const model = editor.getModel();
      const position = editor.getPosition();
      if (!model || !position) return;
      if (openReferenceAt(model, position)) {
        editor.trigger(VARIABLE_SUGGEST_SOURCE, "editor.action.triggerSuggest", {});
      }
    }, 0);
  });
  return () => {
    if (timer !== null) clearTimeout(timer);
    timer = null;
    listener.dispose();
  };
}
