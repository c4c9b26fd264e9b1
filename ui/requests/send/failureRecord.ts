import type { StoredResponse } from "../../foundation/store";

export type FailureCategory = "Error" | "Aborted";

/**
 * What a tab shows for a send that got no HTTP answer. `set_cookies`,
 * `final_url` and `request_method` stay out: nothing went on the wire.
 */
export function failureRecord(category: FailureCategory, message: string): StoredResponse {
  return {
    status: 0,
    status_text: category,
    headers: {},
    body: message,
    size_bytes: 0,
    duration_ms: 0,
    timing: { total_ms: 0, dns_ms: null, connect_ms: null, ttfb_ms: null },
    error: message,
  } as StoredResponse;
}
