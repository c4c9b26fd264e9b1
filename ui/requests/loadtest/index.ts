// The load tester: configuration and presets, the schedule of virtual users,
// the engine and its metrics, the `apiTesting` slice and its actions, the text
// report and the dialog.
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
export { ApiTestDialog, NO_ACTIVE_REQUEST, STOP_AND_CLOSE_QUESTION } from "./ApiTestDialog";
export { ApiTestConfigForm, ApiTestFieldLabel, ApiTestNumberField, ApiTestPresetCards, type ApiTestConfigFormProps } from "./ApiTestConfigForm";
export {
  ApiTestAssertionTile,
  ApiTestDetailRow,
  ApiTestDistribution,
  ApiTestErrorList,
  ApiTestProgressBar,
  ApiTestResults,
  ApiTestStatCard,
  ApiTestSummaryCards,
  ApiTestTimeline,
  LATENCY_BUCKET_BAR_COLORS,
  apiTestRunStatus,
  type ApiTestResultsProps,
} from "./ApiTestResults";
export { PRESET_ACCENT_STYLES, PRESET_ICONS } from "./presetStyles";
