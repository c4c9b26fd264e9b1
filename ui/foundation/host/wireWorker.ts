// A module worker that reads and writes the JSON text of large host calls, so
// a large answer or argument never holds up the page's thread.
import { postInPieces } from "../workers";
import { runWireTask, type WireTask } from "./wireTasks";

const scope = globalThis as unknown as { onmessage: ((event: MessageEvent<WireTask & { id: number }>) => void) | null; postMessage(message: unknown): void };
scope.onmessage = (event) => void Promise.resolve(runWireTask(event.data)).then((answer) => postInPieces((message) => scope.postMessage(message), answer));
