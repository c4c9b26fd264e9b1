import { z } from "zod";
import type { RequestDraft } from "../../foundation/model";
import { graphqlBodyError } from "../graphql";

export const URL_REQUIRED = "URL is required";
export const URL_INVALID = "Enter a valid URL (http:// or https://)";

function isSendableUrl(url: string): boolean {
  if (url.startsWith("http://") || url.startsWith("https://")) return true;
  // Any absolute URL passes, so "localhost:8080/api" (scheme "localhost") reaches the host.
  return URL.canParse(url);
}

const keyValueRow = z.object({ id: z.string(), key: z.string(), value: z.string(), enabled: z.boolean() });

/** The shape a request must have to be sent; other keys of the draft are ignored. */
export const requestValidationSchema = z.object({
  url: z.string().min(1, URL_REQUIRED).refine(isSendableUrl, URL_INVALID),
  name: z.string(),
  method: z.string(),
  bodyType: z.string(),
  body: z.string(),
  params: z.array(keyValueRow),
  headers: z.array(keyValueRow),
  formDataFields: z
    .array(
      z.object({
        id: z.string(),
        key: z.string(),
        type: z.enum(["text", "file"]),
        value: z.string(),
        filePaths: z.array(z.string()).optional(),
        filePath: z.string().optional(),
        enabled: z.boolean(),
      }),
    )
    .optional(),
  graphql: z
    .object({
      query: z.string(),
      variables: z.string(),
      operationName: z.string().nullable(),
      schemaSource: z.enum(["introspection", "sdl", "none"]).optional(),
      transport: z.enum(["http", "ws"]).optional(),
    })
    .optional(),
  auth: z.looseObject({ type: z.string() }),
  scripts: z.object({ preRequest: z.string(), postResponse: z.string(), tests: z.string() }).optional(),
});

const hasFile = (field: { filePaths?: string[]; filePath?: string }): boolean =>
  (Array.isArray(field.filePaths) && field.filePaths.some((path) => path !== "")) || (typeof field.filePath === "string" && field.filePath !== "");

/** Why the (substituted) request may not be sent, or null when it may. */
export function validateRequest(request: RequestDraft): string | null {
  const checked = requestValidationSchema.safeParse(request);
  if (!checked.success) {
    const [first] = checked.error.issues;
    return first?.message || "Invalid request";
  }
  if (request.bodyType === "form-data") {
    const fields = (request.formDataFields ?? []).filter((field) => field.enabled && field.key.trim() !== "");
    const missing = fields.find((field) => field.type === "file" && !hasFile(field));
    // A form without any enabled field is still a request: it goes out as an empty form.
    if (missing) return `Form field "${missing.key}" is missing a file`;
  }
  if (request.bodyType === "graphql") {
    const problem = graphqlBodyError(request.graphql);
    if (problem) return problem;
  }
  return null;
}
