// The load tester: configuration and presets, the schedule of virtual users,
// the engine and its metrics, the `apiTesting` slice and its actions and the
// text report. The dialog is entered through views.ts.
export * from "./config";
export * from "./schedule";
export * from "./metrics";
export * from "./snapshot";
export * from "./report";
export {
  SNAPSHOT_INTERVAL_MS,
  URL_IS_REQUIRED,
  abortableDelay,
  isAbortError,
  loadTestDraft,
  outstandingLoadTestCalls,
  runLoadTest,
  sendLoadTestRequest,
  type LoadTestRequestOptions,
  type LoadTestRunOptions,
} from "./engine";
export * from "./apiTestingSlice";
export { startApiTest, stopApiTest } from "./apiTestingThunks";
