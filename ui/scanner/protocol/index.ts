export { ENDPOINTS_PER_MESSAGE, LARGEST_READ_BATCH, readWorkerMessage } from "./protocol";
export type { FsOperation, PageToWorker, WorkerMessage, WorkerToPage, WorkerScanOptions } from "./protocol";
