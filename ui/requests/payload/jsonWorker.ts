// A module worker that reads, lays out and writes large JSON texts, so the
// page's thread stays free to draw while a large response arrives.
import { createPieceReader, postInPieces } from "../../foundation/workers";
import { inspectKeptBodyAhead, runJsonTaskInOrder, type JsonTask } from "./jsonTasks";

const scope = globalThis as unknown as { onmessage: ((event: MessageEvent) => void) | null; postMessage(message: unknown): void };
const post = (message: unknown) => scope.postMessage(message);
const read = createPieceReader<JsonTask>(
  (task) =>
    void runJsonTaskInOrder(task).then((answer) => {
      postInPieces(post, answer);
      // The page asks for the body's layout as soon as it has the response.
      if (answer.kind === "readResponse" && answer.ok) inspectKeptBodyAhead();
    }),
);
scope.onmessage = (event) => read(event.data);
