// Rendering a request draft into the `execute_request` record, and the URL,
// authentication and JSON text helpers the editors share with it.
export { type HttpRequestPayload, type HttpResponsePayload, type FormDataPart, type KeyValue, type SetCookieEntry } from "../../foundation/host";
export { BASIC_AUTH_LATIN1_ERROR, applyAuthHeaders, applyAuthQuery } from "./auth";
export { buildRequestPayload, type BuildPayloadOptions } from "./buildRequestPayload";
export { toFormDataParts } from "./formData";
export { extractSetCookies } from "./setCookies";
export { isGraphqlShapedValue, isJsonText, minifyJson, parseJson, prettyJson, type JsonParse } from "./jsonText";
export { OFF_THREAD_CHARS, inspectJsonText, stringifyJsonOffThread, stringifyResponse } from "./jsonOffThread";
export { executeRequest } from "./executeRequest";
export type { JsonInspection } from "./jsonTasks";
export {
  buildDisplayUrl,
  buildUrlWithParams,
  encodeParamDisplay,
  encodeParamStandard,
  splitUrl,
  syncParamsFromUrl,
  type BuildUrlOptions,
  type ParamEncoding,
  type UrlParts,
} from "./url";
