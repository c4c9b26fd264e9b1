// The history sidebar view and the text formatters it shares with the response view.
export { HistoryPanel } from "./HistoryPanel";
export { formatBytes, formatDuration, formatTimestamp } from "./formatters";
export {
  ALL_METHODS,
  HISTORY_GROUP_LABELS,
  emptyHistoryText,
  filterHistory,
  groupHistory,
  historyGroupOf,
  statusBadgeVariant,
  type HistoryGroup,
  type HistoryGroupKey,
} from "./historyGroups";
export { historyEntryDraft, historyEntryResponse, reopenHistoryEntry } from "./reopenHistoryEntry";
