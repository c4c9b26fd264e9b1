import { executeRequest as executeOnHost, type HttpRequestPayload, type HttpResponsePayload } from "../../foundation/host";
import { readResponseJson } from "./jsonOffThread";

/**
 * One exchange through the host, a long answer read by the JSON worker, which keeps it for the
 * response view's layout and the answer's own JSON text.
 */
export function executeRequest(payload: HttpRequestPayload): Promise<HttpResponsePayload> {
  return executeOnHost(payload, readResponseJson);
}
