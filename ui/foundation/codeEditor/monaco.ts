import * as monaco from "monaco-editor/editor/editor.api";
// editor.api holds no editor features. The JSON language's worker client
// brings in the whole feature set when the first JSON model appears; the
// services those features need are fixed when the first editor is created,
// so a set that arrives later would fail on every editor after it. Load the
// same set here, before any editor exists.
import "monaco-editor/internal/common/workers";
import "monaco-editor/language/json/monaco.contribution";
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
import EditorWorker from "monaco-editor/editor/editor.worker?worker";
import JsonWorker from "monaco-editor/language/json/json.worker?worker";
import TypeScriptWorker from "monaco-editor/language/typescript/ts.worker?worker";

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

/** The editor library with its TypeScript language service, as editors hand it to their owners. */
export const monacoApi = { ...monaco, typescript };
