import { getMethodInfo, newId, type KeyValueEntry, type RequestDraft } from "../../foundation/model";

export interface MethodAdvisory {
  id: string;
  severity: "warning" | "info";
  message: string;
  suggestion?: string;
}

const wholeWords = (words: readonly string[]) => new RegExp(`\\b(?:${words.join("|")})\\b`, "i");

export const MUTATION_WORDS = wholeWords(["create", "update", "delete", "insert", "upsert", "remove", "mutate", "write", "save", "patch"]);
export const READ_WORDS = wholeWords(["search", "filter", "query", "find", "list", "fetch", "lookup", "aggregate", "analytics", "match"]);

export const QUERY_SUGGESTION =
  "This POST looks like a read-only query. Consider converting it to QUERY (RFC 10008) so intermediaries treat it as safe and idempotent.";

type DraftBody = Pick<RequestDraft, "bodyType" | "body" | "formDataFields">;

export function hasRequestBody(draft: DraftBody): boolean {
  if (draft.bodyType === "none") return false;
  if (draft.bodyType === "form-data") return (draft.formDataFields ?? []).some((field) => field.enabled && field.key.trim() !== "");
  return (draft.body ?? "").trim() !== "";
}

export function hasContentTypeHeader(draft: Pick<RequestDraft, "headers">): boolean {
  return draft.headers.some((header) => header.enabled && header.key.toLowerCase() === "content-type" && header.value.trim() !== "");
}

export function getMethodAdvisories(draft: RequestDraft): MethodAdvisory[] {
  const info = getMethodInfo(draft.method);
  if (!info) return [];
  const advisories: MethodAdvisory[] = [];
  const withBody = hasRequestBody(draft);
  if (!info.supportsBody && withBody) {
    const advisory: MethodAdvisory = { id: "body-on-no-body-method", severity: "warning", message: `${info.name} typically should not include a request body.` };
    if (info.name === "GET") advisory.suggestion = "Use QUERY when you need a safe request with a body.";
    advisories.push(advisory);
  }
  if (info.name === "QUERY") {
    if (withBody && !hasContentTypeHeader(draft)) {
      advisories.push({
        id: "query-missing-content-type",
        severity: "warning",
        message: "QUERY body is set but Content-Type is missing.",
        suggestion: "Suggest application/json",
      });
    }
    if (!withBody) {
      advisories.push({
        id: "query-missing-body",
        severity: "info",
        message: "QUERY usually includes a request body for complex filters or search criteria.",
        suggestion: "Add a JSON body, or apply a QUERY template.",
      });
    } else if (MUTATION_WORDS.test(draft.body ?? "")) {
      advisories.push({
        id: "query-mutation-semantics",
        severity: "warning",
        message: "This QUERY body looks like it may modify state. QUERY must remain a read operation (RFC 10008).",
        suggestion: "Use POST, PUT, PATCH, or DELETE for mutations.",
      });
    }
  }
  return advisories;
}

export function suggestQueryMethod(draft: Pick<RequestDraft, "method" | "bodyType" | "body" | "name" | "url">): string | null {
  if (draft.method !== "POST" || draft.bodyType === "none" || (draft.body ?? "").trim() === "") return null;
  const readsOnly = READ_WORDS.test(draft.body) || READ_WORDS.test(draft.name ?? "") || READ_WORDS.test(draft.url ?? "");
  if (!readsOnly || MUTATION_WORDS.test(draft.body)) return null;
  return QUERY_SUGGESTION;
}

/** The headers with the first Content-Type row set and enabled, or a new one appended. */
export function withContentType(headers: readonly KeyValueEntry[], value: string): KeyValueEntry[] {
  const rows = headers.map((header) => ({ ...header }));
  const first = rows.find((header) => header.key.toLowerCase() === "content-type");
  if (first) {
    first.value = value;
    first.enabled = true;
  } else {
    rows.push({ id: newId(), key: "Content-Type", value, enabled: true });
  }
  return rows;
}

/** The change made by an advisory's "Set Content-Type". */
export function jsonContentTypeChanges(draft: Pick<RequestDraft, "headers">): Pick<RequestDraft, "headers"> {
  return { headers: withContentType(draft.headers, "application/json") };
}
