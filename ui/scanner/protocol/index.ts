export { readWorkerMessage } from "./protocol";
export type { FsOperation, PageToWorker, WorkerToPage, WorkerScanOptions } from "./protocol";
