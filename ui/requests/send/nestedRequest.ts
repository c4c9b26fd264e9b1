import { newId, type RequestDraft } from "../../foundation/model";
import type { CookieRecord } from "../cookies";
import { buildRequestPayload, executeRequest } from "../payload";
import type { ScriptRequestSender, ScriptSendRequestSpec } from "../scriptRunner";
import type { VariableMap } from "../variables";

export interface SendSettings {
  ignoreSsl: boolean;
  timeoutMs: number;
}

export const NESTED_REQUEST_NAME = "Nested Request";

function nestedDraft(spec: ScriptSendRequestSpec): RequestDraft {
  const body = typeof spec.body === "string" ? spec.body : "";
  return {
    id: newId(),
    name: NESTED_REQUEST_NAME,
    method: spec.method || "GET",
    url: spec.url,
    params: [],
    headers: Object.entries(spec.headers ?? {}).map(([key, value]) => ({ id: newId(), key, value: String(value), enabled: true })),
    bodyType: body !== "" ? "raw" : "none",
    body,
    formDataFields: [],
    auth: { type: "none" },
    scripts: { preRequest: "", postResponse: "", tests: "" },
  };
}

/**
 * The sender of the requests a script makes itself: no inheritance, scripts,
 * validation or records; a failed exchange answers status 0 with an empty body.
 */
export function createNestedRequestSender(settings: SendSettings, variables: VariableMap, cookies: readonly CookieRecord[]): ScriptRequestSender {
  return async (spec) => {
    const payload = buildRequestPayload(nestedDraft(spec), { ...settings, variables, cookies });
    const response = await executeRequest(payload);
    const failed = response.status === 0;
    return {
      status: response.status,
      statusText: response.status_text,
      headers: response.headers ?? {},
      body: failed ? "" : response.body,
      time: response.duration_ms,
    };
  };
}
