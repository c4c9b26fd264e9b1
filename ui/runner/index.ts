// The collection runner: the engine, its session in the store and the reports. The runner tab's view is entered through views.ts.
export * from "./runnerTypes";
export { buildRunnerQueue, filterQueueByTags, parseRunnerTags, splitTagInput } from "./queue";
export { DATA_FILE_LIMIT_BYTES, DATA_FILE_TOO_LARGE, iterationRows, parseCsvLine, parseCsvRows, parseDataFile, parseJsonRows, type DataFileResult } from "./dataFiles";
export {
  cancellableDelay,
  findNextRequestIndex,
  runCollection,
  runParallel,
  runRunnerItem,
  runSequential,
  runWithConcurrency,
  runnerItemStatus,
  truncateForRunner,
} from "./engine";
export { buildHtmlReport, buildJsonReport, buildJunitReport, escapeXml, summarizeResults, type RunnerReportInput, type RunnerSummary } from "./reports";
export * from "./runnerSlice";
export { openRunner } from "./openRunner";
export { closeRunner } from "./closeRunner";
export { cancelRun } from "./cancelRun";
export { pickDataFile } from "./pickDataFile";
export { startRun } from "./startRun";
export { downloadReport, type RunnerReportFormat } from "./downloadReport";
export { moveQueueEntry, queueDiffers } from "./queue";
