// A module worker that reads, lays out and writes large JSON texts, so the
// page's thread stays free to draw while a large response arrives.
import { postInPieces } from "../../foundation/workers";
import { runJsonTaskInOrder, type JsonTask } from "./jsonTasks";

const scope = globalThis as unknown as { onmessage: ((event: MessageEvent<JsonTask>) => void) | null; postMessage(message: unknown): void };
scope.onmessage = (event) => void runJsonTaskInOrder(event.data).then((answer) => postInPieces((message) => scope.postMessage(message), answer));
