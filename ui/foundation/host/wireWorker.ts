// A module worker that reads and writes the JSON text of large host calls, so
// a large answer or argument never holds up the page's thread.
import { createPieceReader, postInPieces } from "../workers";
import { runWireTask, transferOf, type WireTask } from "./wireTasks";

const scope = globalThis as unknown as { onmessage: ((event: MessageEvent) => void) | null; postMessage(message: unknown, transfer?: Transferable[]): void };
const isPiece = (message: unknown) => typeof message === "object" && message !== null && "piece" in message;
const read = createPieceReader<WireTask & { id: number }>((task) =>
  void Promise.resolve(runWireTask(task)).then((answer) => {
    // Decoded bytes are handed over, not copied; only the message that holds them may carry them.
    const transfer = transferOf(answer);
    postInPieces((message) => scope.postMessage(message, isPiece(message) ? [] : transfer), answer);
  }),
);
scope.onmessage = (event) => read(event.data);
