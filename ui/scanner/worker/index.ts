export { serveScan } from "./serveScan";
export type { WorkerScope } from "./serveScan";
export { createProxyScanFs, joinPosix, basenamePosix } from "./proxyScanFs";
