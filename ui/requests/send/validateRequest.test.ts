// @vitest-environment node
import { describe, expect, it } from "vitest";
import { createGraphqlBody, createRequestDraft, type RequestDraft } from "../../foundation/model";
import { validateRequest } from ".";

const draft = (changes: Partial<RequestDraft>): RequestDraft => ({ ...createRequestDraft(), url: "https://api.test/", ...changes });
const field = (key: string, type: "text" | "file", extra: object = {}) => ({ id: key, key, type, value: "", enabled: true, ...extra });

describe("validateRequest", () => {
  it.each([
    ["an empty URL", { url: "" }, "URL is required"],
    ["a URL with spaces and no scheme", { url: "not a url" }, "Enter a valid URL (http:// or https://)"],
    ["an http URL the URL parser refuses", { url: "http://exa mple.test/" }, null],
    ["a bare host, port and path (its scheme is the host name)", { url: "localhost:8080/api" }, null],
    [
      "form data whose file field has no file",
      { bodyType: "form-data" as const, formDataFields: [field("note", "text"), field("upload", "file", { filePaths: [] })] },
      'Form field "upload" is missing a file',
    ],
    ["form data with a file from the older single path", { bodyType: "form-data" as const, formDataFields: [field("f", "file", { filePath: "/tmp/a" })] }, null],
    [
      "form data with only disabled or blank-keyed fields (sent as an empty form)",
      { bodyType: "form-data" as const, formDataFields: [{ ...field("a", "text"), enabled: false }, field("  ", "file")] },
      null,
    ],
    ["a GraphQL body type without a GraphQL body", { bodyType: "graphql" as const }, "GraphQL configuration is missing"],
    ["a GraphQL query that does not parse", { bodyType: "graphql" as const, graphql: createGraphqlBody("{ user ") }, "__graphql__"],
    ["a GraphQL query that parses", { bodyType: "graphql" as const, graphql: createGraphqlBody("{ user { id } }") }, null],
  ])("checks %s", (_, changes, expected) => {
    const message = validateRequest(draft(changes));
    if (expected === "__graphql__") expect(message).toMatch(/Syntax Error/);
    else expect(message).toBe(expected);
  });
});
