// Work that would hold up the page's thread, done on a module worker.
export { OFF_THREAD_CHARS, createOffThreadRunner, isLargeValue, type Numbered, type OffThreadRunner } from "./offThread";
export { nextTask, whenIdle } from "./nextTask";
export { createPieceReader, piecesOf, postInPieces, textHead } from "./pieces";
