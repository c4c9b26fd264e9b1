// The scan worker: it serves one scan after another, keeping its parse caches
// between them. Parsing thousands of files here keeps the page responsive;
// the worker reaches the project's files only by asking the page, and never
// loads or runs any of them.
import { serveScan } from "./serveScan";
import type { WorkerScope } from "./serveScan";

serveScan(self as unknown as WorkerScope);
