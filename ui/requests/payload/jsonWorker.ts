// A module worker that parses, lays out and writes large JSON texts, so the
// page's thread stays free to draw while a large response arrives.
import { runJsonTask, type JsonTask } from "./jsonTasks";

const scope = globalThis as unknown as { onmessage: ((event: MessageEvent<JsonTask>) => void) | null; postMessage(message: unknown): void };
scope.onmessage = (event) => scope.postMessage(runJsonTask(event.data));
