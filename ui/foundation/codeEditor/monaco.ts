import * as monaco from "monaco-editor/editor/editor.api";
// editor.api holds no editor features. The JSON language's worker client
// brings in the whole feature set when the first JSON model appears; the
// services those features need are fixed when the first editor is created,
// so a set that arrives later would fail on every editor after it. Load the
// same set here, before any editor exists.
import "monaco-editor/internal/common/workers";
import "monaco-editor/language/json/monaco.contribution";
import * as json from "monaco-editor/languages/features/json/register";
import "monaco-editor/languages/definitions/csharp/register";
import "monaco-editor/languages/definitions/go/register";
import "monaco-editor/languages/definitions/html/register";
import "monaco-editor/languages/definitions/java/register";
import "monaco-editor/languages/definitions/javascript/register";
import "monaco-editor/languages/definitions/php/register";
import "monaco-editor/languages/definitions/python/register";
import "monaco-editor/languages/definitions/ruby/register";
import "monaco-editor/languages/definitions/rust/register";
import "monaco-editor/languages/definitions/shell/register";
import "monaco-editor/languages/definitions/typescript/register";
// The JavaScript and TypeScript language service (its worker starts with the first such model).
import * as typescript from "monaco-editor/languages/features/typescript/register";
import "monaco-editor/languages/definitions/xml/register";
import { StandaloneServices } from "monaco-editor/editor/standalone/browser/standaloneServices";
import { IStorageService } from "monaco-editor/platform/storage/common/storage";
import { inputLatency } from "monaco-editor/base/browser/performance";
import EditorWorker from "monaco-editor/editor/editor.worker?worker";
import JsonWorker from "monaco-editor/language/json/json.worker?worker";
import TypeScriptWorker from "monaco-editor/language/typescript/ts.worker?worker";
import { SuggestAdapter } from "monaco-editor/languages/features/typescript/languageFeatures";
import { CompletionAdapter } from "monaco-editor/languages/features/common/lspLanguageFeatures";
import { completionsOncePerWord } from "./completionsOncePerWord";

// Workers come from the program's own files; nothing is fetched from a network.
const environment = globalThis as { MonacoEnvironment?: monaco.Environment };
environment.MonacoEnvironment ??= {
  getWorker: (_id: string, label: string) => {
    if (label === "json") return new JsonWorker();
    if (label === "typescript" || label === "javascript") return new TypeScriptWorker();
    return new EditorWorker();
  },
};

export { monaco };

// The script and JSON language services' completions, asked once per word (completionsOncePerWord).
// Their own providers are registered when the first such model appears, so they are left out before any exists.
interface LanguageDefaults {
  readonly modeConfiguration: object;
  setModeConfiguration(configuration: object): void;
}
function completeOncePerWord(language: string, defaults: LanguageDefaults, provider: monaco.languages.CompletionItemProvider): void {
  defaults.setModeConfiguration({ ...defaults.modeConfiguration, completionItems: false });
  monaco.languages.registerCompletionItemProvider(language, completionsOncePerWord(provider));
}
type WorkerOf = (...uris: monaco.Uri[]) => Promise<unknown>;
const workerOf = (get: () => Promise<WorkerOf>): WorkerOf => async (...uris) => (await get())(...uris);
completeOncePerWord("javascript", typescript.javascriptDefaults, new SuggestAdapter(workerOf(typescript.getJavaScriptWorker)));
completeOncePerWord("typescript", typescript.typescriptDefaults, new SuggestAdapter(workerOf(typescript.getTypeScriptWorker)));
// The JSON language service's own trigger characters.
completeOncePerWord("json", json.jsonDefaults, new CompletionAdapter(workerOf(json.getWorker), [" ", ":", '"']));

/** The editor library with its TypeScript language service, as editors hand it to their owners. */
export const monacoApi = { ...monaco, typescript };

/** Makes the editor's services, which the first editor would otherwise make, in a task before it. */
export function prepareEditorServices(): void {
  StandaloneServices.initialize({});
  rememberNoSuggestionListSize();
  stopTimingKeys();
}

/*
 * The editor times every key for its host's telemetry: eight performance marks, four measures, their
 * lookups and a timer a key, which nothing here reads. Its hooks are looked up on each call, so emptied
 * they cost a call.
 */
function stopTimingKeys(): void {
  for (const hook of ["onKeyDown", "onBeforeInput", "onInput", "onKeyUp", "onSelectionChange", "onRenderStart"] as const) inputLatency[hook] = () => {};
}

/*
 * The suggestion list reads the size the user last gave it each time it is hidden, which with quick
 * suggestions is on nearly every key typed. With no size stored that read parses an empty text and
 * catches the thrown error, a few milliseconds a key in the page's thread. A stored "null" reads as no
 * size at all, as before, without the throw; resizing the list stores its size over it as usual.
 */
const SUGGESTION_LIST_SIZE_KEY = "suggestWidget.size/vs.editor.ICodeEditor/false";
const PROFILE_SCOPE = 0;
const MACHINE_TARGET = 1;

function rememberNoSuggestionListSize(): void {
  const storage = StandaloneServices.get(IStorageService);
  if (storage.get(SUGGESTION_LIST_SIZE_KEY, PROFILE_SCOPE) === undefined) storage.store(SUGGESTION_LIST_SIZE_KEY, "null", PROFILE_SCOPE, MACHINE_TARGET);
}

/**
 * Makes a small editor out of sight and drops it, over two tasks: the editor, then its view of a short
 * text. The first editor made measures the fonts (kept for every later editor with the same font) and
 * runs much of the editor's code for the first time; done ahead, the editor that shows a text is made in
 * less than half the time. Its size is given, so making it lays out nothing else on the page.
 */
export async function warmUpEditor(between: () => Promise<void>): Promise<void> {
  const element = document.createElement("div");
  element.style.cssText = "position:fixed;left:-10000px;top:0;width:400px;height:200px;visibility:hidden";
  element.setAttribute("aria-hidden", "true");
  document.body.append(element);
  // Its screen-reader announcements go into its own element, so the page gets the editor's live regions only
  // with the first editor shown, as it did before the library was loaded ahead.
  const editor = monaco.editor.create(element, { model: null, dimension: { width: 400, height: 200 }, fontSize: 12, readOnly: true, minimap: { enabled: false }, automaticLayout: false, ariaContainerElement: element });
  await between();
  const model = monaco.editor.createModel("{}", "plaintext");
  editor.setModel(model);
  editor.dispose();
  model.dispose();
  element.remove();
}
