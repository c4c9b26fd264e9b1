// @vitest-environment node
import { describe, expect, it } from "vitest";
import { createRequestDraft, type RequestDraft } from "../../foundation/model";
import { parseJson, serializeJson, validateDocument, zelkRequestSchema } from "../format";
import { requestDraftToZelk, requestFileDocument, zelkRequestToDraft } from ".";

function draft(overrides: Partial<RequestDraft> = {}): RequestDraft {
  return {
    ...createRequestDraft("Get user"),
    id: "req_0123456789abcdef",
    method: "POST",
    url: "{{baseUrl}}/users/{{id}}",
    headers: [
      { id: "h1", key: "X-B", value: "b", enabled: true },
      { id: "h2", key: "X-A", value: "a", enabled: false, secret: true },
    ],
    params: [{ id: "p1", key: "page", value: "2", enabled: true }],
    bodyType: "json",
    body: '{"name": "Zoë"}',
    auth: { type: "bearer", bearer: { token: "{{token}}" } },
    scripts: { preRequest: "pm.a()", postResponse: "", tests: "pm.test()" },
    tags: ["smoke", "auth"],
    isFavorite: true,
    ...overrides,
  };
}

/** Through a file's text and back, as saving and reopening does. */
function roundTrip(source: RequestDraft): RequestDraft {
  const text = serializeJson(requestFileDocument(requestDraftToZelk(source, { createdAt: "2024-05-01T09:30:00.000Z", updatedAt: "2024-05-01T09:30:00.000Z" })));
  return zelkRequestToDraft(validateDocument(zelkRequestSchema, parseJson(text, "r.zelk"), "r.zelk"), { collectionId: "fld_1" });
}

describe("draft → file → draft", () => {
  it("keeps what the editor holds, headers now in key order and secret marks gone", () => {
    const back = roundTrip(draft());
    expect(back).toEqual({
      ...draft(),
      headers: [
        { id: "h2", key: "X-A", value: "a", enabled: false },
        { id: "h1", key: "X-B", value: "b", enabled: true },
      ],
      collectionId: "fld_1",
    });
  });

  it("writes the members of a request file in name order", () => {
    const text = serializeJson(requestFileDocument(requestDraftToZelk(draft(), { seq: 3 })));
    const keys = [...text.matchAll(/^ {4}"(\w+)":/gm)].map((match) => match[1]);
    expect(keys).toEqual(["auth", "body", "createdAt", "favorite", "headers", "id", "method", "name", "query", "scripts", "seq", "source", "tags", "updatedAt", "url", "variables"]);
  });

  it.each<[string, Partial<RequestDraft>, Partial<RequestDraft>]>([
    ["an inherit auth comes back as none", { auth: { type: "inherit" } }, { auth: { type: "none" } }],
    ["an empty name becomes Untitled", { name: "" }, { name: "Untitled" }],
    [
      "form fields keep their files and order",
      {
        bodyType: "form-data",
        body: "ignored",
        formDataFields: [
          { id: "f2", key: "z", type: "file", value: "a.png", enabled: true, filePaths: ["/home/u/a.png"] },
          { id: "f1", key: "a", type: "text", value: "v", enabled: false },
        ],
      },
      {
        bodyType: "form-data",
        body: "",
        formDataFields: [
          { id: "f2", key: "z", type: "file", value: "a.png", enabled: true, filePaths: ["/home/u/a.png"] },
          { id: "f1", key: "a", type: "text", value: "v", enabled: false },
        ],
      },
    ],
    [
      "a GraphQL body keeps its parts and its document text",
      { bodyType: "graphql", body: "", graphql: { query: "{ me { id } }", variables: '{"a": 1}', operationName: null, schemaSource: "sdl", transport: "http" } },
      {
        bodyType: "graphql",
        body: '{\n  "query": "{ me { id } }",\n  "variables": {\n    "a": 1\n  }\n}',
        graphql: { query: "{ me { id } }", variables: '{"a": 1}', operationName: null, schemaSource: "sdl", transport: "http" },
      },
    ],
  ])("%s", (_name, overrides, expected) => {
    expect(roundTrip(draft(overrides))).toMatchObject(expected);
  });

  it("gives favorite false for a draft that is no favourite, which the file then leaves out", () => {
    const request = requestDraftToZelk(draft({ isFavorite: false }));
    expect(request.favorite).toBe(false);
    expect(requestFileDocument(request)).not.toHaveProperty("favorite");
    expect(request.variables).toEqual([]);
    expect(request.source).toEqual({ kind: "manual", locked: true });
  });

  it("fails for GraphQL variables that are not an object", () => {
    expect(() => requestDraftToZelk(draft({ bodyType: "graphql", graphql: { query: "{a}", variables: "[1]", operationName: null, schemaSource: "none", transport: "http" } }))).toThrow(
      "Variables must be a JSON object",
    );
  });
});
