// The few parts of the editor library below its public API that building a
// model a piece at a time and the services' set-up need; the library ships no types for them.
declare module "monaco-editor/editor/common/model/pieceTreeTextBuffer/pieceTreeTextBufferBuilder" {
  /** What the editor's model is made from. */
  export interface TextBufferFactory {
    readonly __textBufferFactory: never;
  }
  export class PieceTreeTextBufferBuilder {
    acceptChunk(chunk: string): void;
    finish(normalizeEOL?: boolean): TextBufferFactory;
  }
}

declare module "monaco-editor/editor/standalone/browser/standaloneServices" {
  export const StandaloneServices: { get<T>(id: { readonly __service: T }): T; initialize(overrides: object): unknown };
}

declare module "monaco-editor/platform/storage/common/storage" {
  /** The editor's in-memory settings store: a scope (0, the profile) and a target (1, this machine). */
  export const IStorageService: {
    readonly __service: { get(key: string, scope: number): string | undefined; store(key: string, value: string, scope: number, target: number): void };
  };
}

declare module "monaco-editor/base/browser/performance" {
  /** The editor's timing of each key, which its input handling and view call at each step. */
  export const inputLatency: Record<"onKeyDown" | "onBeforeInput" | "onInput" | "onKeyUp" | "onSelectionChange" | "onRenderStart", () => void>;
}

declare module "monaco-editor/editor/common/services/model" {
  import type { editor } from "monaco-editor/editor/editor.api";
  import type { TextBufferFactory } from "monaco-editor/editor/common/model/pieceTreeTextBuffer/pieceTreeTextBufferBuilder";
  export const IModelService: { readonly __service: { createModel(value: TextBufferFactory, languageSelection: unknown): editor.ITextModel } };
}

declare module "monaco-editor/editor/common/languages/language" {
  export const ILanguageService: { readonly __service: { createById(languageId: string): unknown } };
}

declare module "monaco-editor/languages/features/typescript/languageFeatures" {
  import type { languages, Uri } from "monaco-editor/editor/editor.api";
  /** The script language service's completion provider, over a function that answers its worker. */
  export class SuggestAdapter implements languages.CompletionItemProvider {
    constructor(worker: (...uris: Uri[]) => Promise<unknown>);
    readonly triggerCharacters: string[];
    provideCompletionItems: languages.CompletionItemProvider["provideCompletionItems"];
    resolveCompletionItem: NonNullable<languages.CompletionItemProvider["resolveCompletionItem"]>;
  }
}

declare module "monaco-editor/languages/features/common/lspLanguageFeatures" {
  import type { languages, Uri } from "monaco-editor/editor/editor.api";
  /** A language worker's completion provider (the JSON language's), over a function that answers its worker. */
  export class CompletionAdapter implements languages.CompletionItemProvider {
    constructor(worker: (...uris: Uri[]) => Promise<unknown>, triggerCharacters: string[]);
    readonly triggerCharacters: string[];
    provideCompletionItems: languages.CompletionItemProvider["provideCompletionItems"];
    resolveCompletionItem: NonNullable<languages.CompletionItemProvider["resolveCompletionItem"]>;
  }
}

// Loaded ahead of the editor only for their code to run, a layer at a time.
declare module "monaco-editor/base/browser/dom";
declare module "monaco-editor/editor/common/model/textModel";
declare module "monaco-editor/editor/browser/widget/codeEditor/codeEditorWidget";
declare module "monaco-editor/editor/standalone/browser/standaloneCodeEditor";
