import type * as Monaco from "monaco-editor/editor/editor.api";

type CompletionProvider = Monaco.languages.CompletionItemProvider;

/** Where a provider last answered nothing: the word being typed and the model's version then. */
interface EmptyAnswer {
  model: Monaco.editor.ITextModel;
  line: number;
  start: number;
  word: string;
  before: string;
  version: number;
}

const INVOKE = 0;

/**
 * Quick suggestions ask the providers again on every key of a word whose list came up empty (a word in a
 * string, a new name): for the script language service a round trip to its worker and a full completion
 * pass a key. The answer at a place does not change while only that word grows, so until something else
 * changes it stands, and the provider is asked again at the next word, a trigger character or any other edit.
 */
export function completionsOncePerWord(provider: CompletionProvider): CompletionProvider {
  let empty: EmptyAnswer | null = null;

  const typedOn = (model: Monaco.editor.ITextModel, position: Monaco.Position, word: Monaco.editor.IWordAtPosition) => {
    if (!empty || empty.model !== model || empty.line !== position.lineNumber || empty.start !== word.startColumn) return false;
    if (!word.word.startsWith(empty.word)) return false;
    // One version a typed character: any other edit since, anywhere in the text, asks again.
    if (model.getVersionId() - empty.version !== word.word.length - empty.word.length) return false;
    return model.getLineContent(position.lineNumber).slice(0, word.startColumn - 1) === empty.before;
  };

  return {
    triggerCharacters: provider.triggerCharacters,
    async provideCompletionItems(model, position, context, token) {
      const word = model.getWordUntilPosition(position);
      if (context.triggerKind !== INVOKE || word.word === "") {
        empty = null;
        return provider.provideCompletionItems(model, position, context, token);
      }
      if (typedOn(model, position, word)) return { suggestions: [] };
      const version = model.getVersionId();
      const answer = await provider.provideCompletionItems(model, position, context, token);
      const none = !answer || answer.suggestions.length === 0;
      empty =
        none && !token.isCancellationRequested && !answer?.incomplete && model.getVersionId() === version
          ? { model, line: position.lineNumber, start: word.startColumn, word: word.word, before: model.getLineContent(position.lineNumber).slice(0, word.startColumn - 1), version }
          : null;
      return answer;
    },
    resolveCompletionItem: provider.resolveCompletionItem?.bind(provider),
  };
}
