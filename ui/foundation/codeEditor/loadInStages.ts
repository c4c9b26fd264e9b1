import { nextTask } from "../workers";

/*
 * The editor library is a few megabytes of code, and loaded at once, running it took the page's thread
 * for a quarter of a second. Its parts are loaded here one after the other, each with what it needs, so
 * each part's code runs in a task of its own: the core's layers from the bottom up, then the languages
 * and workers, then the services, a first editor made and dropped, then the editor component.
 */
const LIBRARY_PARTS = [
  () => import("monaco-editor/base/browser/dom"),
  () => import("monaco-editor/editor/common/model/textModel"),
  () => import("monaco-editor/editor/standalone/browser/standaloneServices"),
  () => import("monaco-editor/editor/browser/widget/codeEditor/codeEditorWidget"),
  () => import("monaco-editor/editor/standalone/browser/standaloneCodeEditor"),
  () => import("monaco-editor/editor/editor.api"),
  // The editor's features, which the editor module loads first: at once, a sixth of a second in one task.
  () => import("./editorFeatures1"),
  () => import("./editorFeatures2"),
  () => import("./editorFeatures3"),
  () => import("./editorFeatures4"),
];

export async function loadEditorInStages() {
  for (const part of LIBRARY_PARTS) {
    await part();
    await nextTask();
  }
  const { prepareEditorServices, warmUpEditor } = await import("./monaco");
  await nextTask();
  prepareEditorServices();
  await nextTask();
  await warmUpEditor(nextTask);
  await nextTask();
  return import("./MonacoEditor");
}
