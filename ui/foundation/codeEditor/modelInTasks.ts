import { ILanguageService } from "monaco-editor/editor/common/languages/language";
import { PieceTreeTextBufferBuilder } from "monaco-editor/editor/common/model/pieceTreeTextBuffer/pieceTreeTextBufferBuilder";
import { IModelService } from "monaco-editor/editor/common/services/model";
import { StandaloneServices } from "monaco-editor/editor/standalone/browser/standaloneServices";
import { nextTask } from "../workers";
import type { monaco } from "./monaco";

/** Above this many characters a model is built a piece at a time. */
export const LARGE_MODEL_CHARS = 2 * 1024 * 1024;
const PIECE_CHARS = 2 * 1024 * 1024;

/**
 * The editor's model of a long text. Made from the text at once, the model
 * finds every line start in one task (about 150 ms for 20 MB); here each
 * piece of two megabytes is taken in a task of its own, and the model is
 * made in one more. Resolves with null when `cancelled()` turns true first.
 */
export async function createModelInTasks(text: string, language: string, cancelled: () => boolean): Promise<monaco.editor.ITextModel | null> {
  const builder = new PieceTreeTextBufferBuilder();
  for (let start = 0; start < text.length; start += PIECE_CHARS) {
    await nextTask();
    if (cancelled()) return null;
    builder.acceptChunk(text.slice(start, start + PIECE_CHARS));
  }
  await nextTask();
  if (cancelled()) return null;
  const model = StandaloneServices.get(IModelService).createModel(builder.finish(), StandaloneServices.get(ILanguageService).createById(language));
  // The editor that shows it is made in a task of its own.
  await nextTask();
  if (!cancelled()) return model;
  model.dispose();
  return null;
}
