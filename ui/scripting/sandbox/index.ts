// The page's side of the script worker: its executions, their limits and their requests.
export {
  SCRIPT_EXECUTION_CANCELLED,
  SCRIPT_WORKER_FAILED,
  SEND_REQUEST_FAILED,
  SEND_REQUEST_LIMIT,
  SEND_REQUEST_PARALLEL,
  SEND_REQUEST_UNAVAILABLE,
  PAGE_TIMER_MARGIN_MS,
  ScriptSandbox,
  getScriptSandbox,
  sendRequestLimitMessage,
  type ExecuteOptions,
  type WorkerFactory,
} from "./sandbox";
