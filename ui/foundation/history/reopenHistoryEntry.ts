import { createRequestDraft, type HistoryEntry, type RequestDraft } from "../model";
import { openRequest, setResponse, warnOnFailure, type AppDispatch, type StoredResponse } from "../store";

function parseObject(text: string): Record<string, unknown> | null {
  try {
    const value: unknown = JSON.parse(text);
    return typeof value === "object" && value !== null && !Array.isArray(value) ? (value as Record<string, unknown>) : null;
  } catch {
    return null;
  }
}

/**
 * The request a history row reopens as. Rows of the batch runner store "{}"
 * and old rows may hold text that does not parse; those become a fresh draft
 * with the row's method and URL, and missing members of a partial snapshot
 * take their defaults, so the editor always gets a whole draft.
 */
export function historyEntryDraft(entry: HistoryEntry): RequestDraft {
  const base: RequestDraft = { ...createRequestDraft(), method: entry.method, url: entry.url };
  const snapshot = parseObject(entry.request_snapshot_json);
  if (!snapshot || Object.keys(snapshot).length === 0) return base;
  return { ...base, ...(snapshot as Partial<RequestDraft>) };
}

/** The response a history row recorded, or null when its snapshot holds none. */
export function historyEntryResponse(entry: HistoryEntry): StoredResponse | null {
  const snapshot = parseObject(entry.response_snapshot_json);
  return snapshot && typeof snapshot.status === "number" ? (snapshot as StoredResponse) : null;
}

/**
 * Shows a history row in a tab (the tab already showing its request, else a
 * new one) with the response it received. Gives the tab id, or null when no
 * tab could be opened.
 */
export function reopenHistoryEntry(entry: HistoryEntry) {
  return async (dispatch: AppDispatch): Promise<string | null> => {
    const opened = await dispatch(openRequest({ request: historyEntryDraft(entry) }));
    if (!openRequest.fulfilled.match(opened)) {
      warnOnFailure(opened);
      return null;
    }
    const response = historyEntryResponse(entry);
    if (response) dispatch(setResponse({ tabId: opened.payload, response }));
    return opened.payload;
  };
}
