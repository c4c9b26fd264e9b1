// Sending a request: the pipeline of one send, the `request/send` action and the checks before a request goes out.
export {
  PRE_REQUEST_FAILED,
  RUN_CANCELLED,
  SKIP_REASON,
  runRequestPipeline,
  type RequestPipelineInput,
  type RequestPipelineResult,
} from "./runRequestPipeline";
export { NO_REQUEST_DRAFT, REQUEST_ABORTED, REQUEST_FAILED, sendRequest } from "./sendRequest";
export { URL_INVALID, URL_REQUIRED, requestValidationSchema, validateRequest } from "./validateRequest";
export { NESTED_REQUEST_NAME, createNestedRequestSender, type SendSettings } from "./nestedRequest";
export { applyScriptCookieChanges } from "./scriptCookies";
export { persistScriptCookieChanges, persistScriptVariableChanges } from "./persistScriptChanges";
export { failureRecord, type FailureCategory } from "./failureRecord";
