import { normalizeFormDataField } from "./formData";
import { getGraphqlBody, graphqlBodyFromText, graphqlBodyToText, type GraphqlBody } from "./graphql";
import type { BodyType, FormDataField, RequestDraft } from "./request";

/** The text stored for a draft's body in `body_json` and in exports. */
export function serializeDraftBody(draft: Pick<RequestDraft, "bodyType" | "body" | "formDataFields" | "graphql">): string {
  if (draft.bodyType === "form-data") return JSON.stringify(draft.formDataFields ?? []);
  if (draft.bodyType === "graphql") {
    const graphql = getGraphqlBody(draft);
    return graphql ? graphqlBodyToText(graphql) : draft.body;
  }
  return draft.body;
}

export interface StoredBodyFields {
  body: string;
  formDataFields: FormDataField[];
  graphql?: GraphqlBody;
}

/** The draft fields of a stored body text. */
export function parseStoredBody(bodyType: BodyType | string, text: string | null | undefined): StoredBodyFields {
  if (bodyType === "form-data") {
    let parsed: unknown;
    try {
      parsed = JSON.parse(text == null || text === "" ? "[]" : text);
    } catch {
      return { body: "", formDataFields: [] };
    }
    if (!Array.isArray(parsed)) return { body: "", formDataFields: [] };
    const fields = parsed.filter((item): item is FormDataField => typeof item === "object" && item !== null && !Array.isArray(item));
    return { body: "", formDataFields: fields.map(normalizeFormDataField) };
  }
  if (bodyType === "graphql") {
    const graphql = graphqlBodyFromText(text);
    return { body: text != null && text !== "" ? text : graphqlBodyToText(graphql), formDataFields: [], graphql };
  }
  return { body: text ?? "", formDataFields: [] };
}
