import { ILanguageService } from "monaco-editor/editor/common/languages/language";
import { PieceTreeTextBufferBuilder } from "monaco-editor/editor/common/model/pieceTreeTextBuffer/pieceTreeTextBufferBuilder";
import { IModelService } from "monaco-editor/editor/common/services/model";
import { StandaloneServices } from "monaco-editor/editor/standalone/browser/standaloneServices";
import { nextTask, piecesOf } from "../workers";
import type { monaco } from "./monaco";

/** Above this many characters a model is built a piece at a time. */
export const LARGE_MODEL_CHARS = 2 * 1024 * 1024;
const PIECE_CHARS = 2 * 1024 * 1024;

/**
 * The text in chunks, about PIECE_CHARS taken per task: the pieces it came in from a worker when known,
 * each as it is, since slicing or joining a text made of pieces would copy it.
 */
function chunksPerTask(text: string): string[][] {
  const pieces = piecesOf(text);
  if (!pieces) {
    const tasks: string[][] = [];
    for (let start = 0; start < text.length; start += PIECE_CHARS) tasks.push([text.slice(start, start + PIECE_CHARS)]);
    return tasks;
  }
  const tasks: string[][] = [];
  let size = PIECE_CHARS;
  for (const piece of pieces) {
    if (size >= PIECE_CHARS) {
      tasks.push([]);
      size = 0;
    }
    tasks[tasks.length - 1].push(piece);
    size += piece.length;
  }
  return tasks;
}

/**
 * The editor's model of a long text. Made from the text at once, the model
 * finds every line start in one task (about 150 ms for 20 MB); here each
 * chunk of about two megabytes is taken in a task of its own, and the model
 * is made in one more. Resolves with null when `cancelled()` turns true first.
 */
export async function createModelInTasks(text: string, language: string, cancelled: () => boolean): Promise<monaco.editor.ITextModel | null> {
  const builder = new PieceTreeTextBufferBuilder();
  for (const chunks of chunksPerTask(text)) {
    await nextTask();
    if (cancelled()) return null;
    for (const chunk of chunks) builder.acceptChunk(chunk);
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
