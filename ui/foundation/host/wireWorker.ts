// A module worker that reads and writes the JSON text of large host calls, so
// a large answer or argument never holds up the page's thread.
import { createPieceReader, postInPieces } from "../workers";
import { runWireTask, type WireTask } from "./wireTasks";

const scope = globalThis as unknown as { onmessage: ((event: MessageEvent) => void) | null; postMessage(message: unknown): void };
const post = (message: unknown) => scope.postMessage(message);
const read = createPieceReader<WireTask & { id: number }>((task) => void Promise.resolve(runWireTask(task)).then((answer) => postInPieces(post, answer)));
scope.onmessage = (event) => read(event.data);
