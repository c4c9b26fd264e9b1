import { invokeUnread, type HttpRequestPayload, type HttpResponsePayload } from "../../foundation/host";
import { readResponseJson } from "./jsonOffThread";

/**
 * One exchange through the host. A long answer is read by the JSON worker
 * from the text the transport received, so neither the answer nor its body
 * crosses the page's thread more than once on the way to the response view.
 */
export async function executeRequest(payload: HttpRequestPayload): Promise<HttpResponsePayload> {
  const answer = await invokeUnread("execute_request", { payload });
  if ("value" in answer) return answer.value as HttpResponsePayload;
  return (await readResponseJson(answer.json)) as HttpResponsePayload;
}
