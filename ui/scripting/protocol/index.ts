// The script worker's messages and the records of one execution.
export * from "./protocol";
export { isWorkerReady, readWorkerMessage } from "./readWorkerMessage";
