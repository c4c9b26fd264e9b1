// The page's side of the script worker: one worker per execution, its limit and its requests.
export {
  SCRIPT_EXECUTION_CANCELLED,
  SCRIPT_WORKER_FAILED,
  SEND_REQUEST_FAILED,
  SEND_REQUEST_LIMIT,
  SEND_REQUEST_PARALLEL,
  SEND_REQUEST_UNAVAILABLE,
  RUN_SPARE_WORKERS,
  ScriptSandbox,
  getScriptSandbox,
  sendRequestLimitMessage,
  type ExecuteOptions,
  type WorkerFactory,
} from "./sandbox";
