export { LARGEST_READ_BATCH, readWorkerMessage } from "./protocol";
export type { FsOperation, PageToWorker, WorkerToPage, WorkerScanOptions } from "./protocol";
