export { DotSeparator } from "./DotSeparator";
export { TestResultRow, TestResultsPanel, formatTestDuration, type TestResult, type TestStatus } from "./TestResultsPanel";
export { TimelineStageRow, formatStageValue, toInitialCapitals, type TimelineStageRowProps } from "./TimelineStageRow";
