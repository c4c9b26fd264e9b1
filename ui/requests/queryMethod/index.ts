// HTTP QUERY: method advisories, templates, method documentation and the per-server capability cache.
export {
  MUTATION_WORDS,
  QUERY_SUGGESTION,
  READ_WORDS,
  getMethodAdvisories,
  hasContentTypeHeader,
  hasRequestBody,
  jsonContentTypeChanges,
  suggestQueryMethod,
  withContentType,
  type MethodAdvisory,
} from "./advisories";
export { QUERY_SAMPLES, applyQuerySample, type QuerySample, type QuerySampleChanges } from "./samples";
export {
  QUERY_CAPABILITIES_KEY,
  QUERY_CAPABILITIES_LIMIT,
  capabilityHost,
  effectiveQuerySupportStatus,
  isQueryMethodRejected,
  querySupportLabel,
  readQueryCapabilities,
  recordQuerySupport,
  type QueryCapability,
  type QuerySupportStatus,
} from "./capability";
export { MethodAdvisoriesPanel, MethodAdvisoryRow, type MethodAdvisoriesPanelProps, type MethodAdvisoryRowProps } from "./MethodAdvisoriesPanel";
export { QueryMethodPanel, type QueryMethodPanelProps } from "./QueryMethodPanel";
export { MethodDocsView, MethodSummary, type MethodSummaryProps } from "./MethodDocsView";
export { QuerySupportBadge, type QuerySupportBadgeProps } from "./QuerySupportBadge";
