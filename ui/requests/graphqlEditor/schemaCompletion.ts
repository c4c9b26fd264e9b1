import type * as Monaco from "monaco-editor/editor/editor.api";
import { formatTypeRef, type SchemaDocs } from "../graphql";
import { GRAPHQL_LANGUAGE_ID, type MonacoApi } from "./graphqlLanguage";
import { COMPLETION_TYPE_LIMIT } from "./schemaDocs";

export type CompletionKind = "field" | "class";

/** One completion offer, independent of the editor library. */
export interface SchemaCompletion {
  label: string;
  insertText: string;
  kind: CompletionKind;
  detail: string;
  documentation: string;
}

/** Root query and mutation fields, then the first types; subscriptions are not offered. */
export function schemaCompletions(docs: SchemaDocs): SchemaCompletion[] {
  const fields = (list: SchemaDocs["queries"], root: string): SchemaCompletion[] =>
    list.map((field) => ({
      label: field.name,
      insertText: field.name,
      kind: "field",
      detail: `${root} · ${formatTypeRef(field.type)}`,
      documentation: field.description ?? "",
    }));
  const types: SchemaCompletion[] = docs.types.slice(0, COMPLETION_TYPE_LIMIT).map((type) => ({
    label: type.name,
    insertText: type.name,
    kind: "class",
    detail: type.kind,
    documentation: type.description ?? "",
  }));
  return [...fields(docs.queries, "Query"), ...fields(docs.mutations, "Mutation"), ...types];
}

export const COMPLETION_TRIGGER_CHARACTERS = [" ", "\n", "{", "("];

// One provider serves every editor of the page; the last schema shown keeps serving.
let installed: Monaco.IDisposable | null = null;

export function installSchemaCompletion(monaco: MonacoApi, docs: SchemaDocs | null | undefined): void {
  installed?.dispose();
  installed = null;
  if (!docs) return;
  const offers = schemaCompletions(docs);
  installed = monaco.languages.registerCompletionItemProvider(GRAPHQL_LANGUAGE_ID, {
    triggerCharacters: COMPLETION_TRIGGER_CHARACTERS,
    provideCompletionItems(model, position) {
      const word = model.getWordUntilPosition(position);
      const range = { startLineNumber: position.lineNumber, endLineNumber: position.lineNumber, startColumn: word.startColumn, endColumn: word.endColumn };
      return {
        suggestions: offers.map((offer) => ({
          label: offer.label,
          insertText: offer.insertText,
          kind: offer.kind === "field" ? monaco.languages.CompletionItemKind.Field : monaco.languages.CompletionItemKind.Class,
          detail: offer.detail,
          documentation: offer.documentation,
          range,
        })),
      };
    },
  });
}
