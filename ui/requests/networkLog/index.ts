// The in-memory log of the requests sent since the page was loaded.
export { createNetworkLogEntry, splitDomainPath, type NetworkLogEntry, type NetworkLogInput } from "./networkLogEntry";
export {
  NETWORK_LOG_LIMIT,
  appendNetworkLog,
  appendNetworkLogEntries,
  clearNetworkLog,
  networkLogInitialState,
  networkLogReducer,
  selectNetworkLogEntry,
  type NetworkLogState,
} from "./networkLogSlice";
export { formatLogDuration, formatLogSize, formatLogStatus, formatLogTime } from "./formatLog";
