// @vitest-environment node
import { describe, expect, it, vi } from "vitest";
import { createRequestDraft, type CollectionGraph, type RequestDraft } from "../../foundation/model";
import { nativeExporter, nativeImporter } from "./nativeFormat";
import { previewImport } from "./pipeline";

const draft = (overrides: Partial<RequestDraft>): RequestDraft => ({ ...createRequestDraft("x"), tags: [], isFavorite: false, ...overrides });

function smallCollection(): CollectionGraph {
  return {
    rootFolder: { id: "col-1", parent_id: null, name: "Café API", sort_order: 5 },
    folders: [
      { id: "col-1", parent_id: null, name: "Café API", sort_order: 5 },
      { id: "fld-1", parent_id: "col-1", name: "Auth", sort_order: 7 },
    ],
    requests: [
      {
        sort_order: 9,
        collection_id: "fld-1",
        draft: draft({
          id: "req-1",
          name: "Login",
          method: "POST",
          url: "https://api.example/login",
          headers: [{ id: "h1", key: "Accept", value: "*/*", enabled: true }],
          bodyType: "json",
          body: '{"a":1}',
          auth: { type: "bearer", bearer: { token: "secret-token" } },
          scripts: { preRequest: "", postResponse: "", tests: "" },
          collectionId: "fld-1",
        }),
      },
    ],
    variables: [],
    environments: [{ id: "env-1", name: "Dev", variables: [{ id: "v1", key: "host", value: "dev", enabled: true }], sort_order: 1, workspace_id: "w" }],
  };
}

// The whole text for one small collection, member order and layout included.
const EXPECTED = `{
  "version": 1,
  "app": "Korvane",
  "exportedAt": "2024-05-01T09:30:00.000Z",
  "collection": {
    "id": "col-1",
    "name": "Café API",
    "variables": [],
    "folders": [
      {
        "id": "fld-1",
        "name": "Auth",
        "parent_id": "col-1",
        "sort_order": 7
      }
    ],
    "requests": [
      {
        "id": "req-1",
        "collection_id": "fld-1",
        "name": "Login",
        "sort_order": 9,
        "draft": {
          "id": "req-1",
          "name": "Login",
          "method": "POST",
          "url": "https://api.example/login",
          "headers": [
            {
              "id": "h1",
              "key": "Accept",
              "value": "*/*",
              "enabled": true
            }
          ],
          "params": [],
          "bodyType": "json",
          "body": "{\\"a\\":1}",
          "formDataFields": [],
          "auth": {
            "type": "bearer",
            "bearer": {
              "token": ""
            }
          },
          "scripts": {
            "preRequest": "",
            "postResponse": "",
            "tests": ""
          },
          "tags": [],
          "collectionId": "fld-1",
          "isFavorite": false
        }
      }
    ]
  },
  "environments": [
    {
      "id": "env-1",
      "name": "Dev",
      "variables": [
        {
          "id": "v1",
          "key": "host",
          "value": "dev",
          "enabled": true
        }
      ],
      "sort_order": 1
    }
  ],
  "metadata": {
    "includeSecrets": false,
    "includeMetadata": true
  }
}`;

describe("the own export format", () => {
  it("writes a small collection exactly, secrets blanked, without a final line break", () => {
    vi.useFakeTimers({ now: Date.parse("2024-05-01T09:30:00.000Z"), toFake: ["Date"] });
    try {
      expect(nativeExporter.serialize({ data: smallCollection(), options: {} })).toBe(EXPECTED);
    } finally {
      vi.useRealTimers();
    }
  });

  it("reads back what it wrote: same ids, tree, orders and drafts", () => {
    const text = nativeExporter.serialize({ data: smallCollection(), options: { includeSecrets: true } });
    const result = nativeImporter.parse(text);
    expect(result.rootFolder).toEqual({ id: "col-1", parent_id: null, name: "Café API", sort_order: 0 });
    expect(result.folders).toEqual([{ id: "fld-1", parent_id: "col-1", name: "Auth", sort_order: 7 }]);
    const { environments, ...rest } = result;
    expect(environments).toEqual([{ name: "Dev", variables: [{ id: "v1", key: "host", value: "dev", enabled: true }] }]);
    expect(result.requests).toEqual([{ id: "req-1", collection_id: "fld-1", name: "Login", sort_order: 9, draft: smallCollection().requests[0].draft }]);
    const again = nativeExporter.serialize({ data: { ...rest, folders: [rest.rootFolder, ...rest.folders], environments: smallCollection().environments }, options: { includeSecrets: true } });
    expect(again.replace(/"exportedAt": "[^"]*"/, "")).toBe(text.replace(/"exportedAt": "[^"]*"/, ""));
  });

  it("carries folder and collection settings and the environments through a round trip", () => {
    const graph = smallCollection();
    const auth = JSON.stringify({ type: "basic", basic: { username: "u", password: "p" } });
    graph.rootFolder = { ...graph.rootFolder, auth_type: "basic", auth_json: auth, scripts_json: JSON.stringify({ preRequest: "root();", postResponse: "", tests: "" }) };
    graph.folders = [graph.rootFolder, { ...graph.folders[1], variables_json: JSON.stringify([{ id: "fv", key: "k", value: "v", enabled: true }]), headers_json: '[{"id":"fh","key":"X-F","value":"1","enabled":true}]' }];
    const result = nativeImporter.parse(nativeExporter.serialize({ data: graph, options: { includeSecrets: true } }));
    expect(JSON.parse(result.rootFolder.auth_json!)).toEqual(JSON.parse(auth));
    expect(JSON.parse(result.rootFolder.scripts_json!).preRequest).toBe("root();");
    expect([JSON.parse(result.folders[0].variables_json!), JSON.parse(result.folders[0].headers_json!)[0].key]).toEqual([[{ id: "fv", key: "k", value: "v", enabled: true }], "X-F"]);
    expect(result.environments).toEqual([{ name: "Dev", variables: [{ id: "v1", key: "host", value: "dev", enabled: true }] }]);
    // Without secrets, the collection's auth is blanked like a request's.
    const blanked = nativeImporter.parse(nativeExporter.serialize({ data: graph, options: {} }));
    expect(JSON.parse(blanked.rootFolder.auth_json!).basic).toEqual({ username: "u", password: "" });
  });

  it("without variables writes empty variables and environments; secret-marked environment values and custom auth values are blanked", () => {
    const graph = smallCollection();
    graph.requests[0].draft.auth = { type: "custom", custom: { key: "X-Api-Key", value: "k" } };
    graph.environments = [{ id: "e", name: "E", sort_order: 0, variables: [{ id: "a", key: "pw", value: "hunter2", enabled: true, secret: true }] }];
    const written = JSON.parse(nativeExporter.serialize({ data: graph, options: {} }));
    expect(written.collection.requests[0].draft.auth).toEqual({ type: "custom", custom: { key: "X-Api-Key", value: "" } });
    expect(written.environments[0].variables[0].value).toBe("");
    const bare = JSON.parse(nativeExporter.serialize({ data: graph, options: { includeVariables: false, includeSecrets: true } }));
    expect([bare.collection.variables, bare.environments, bare.metadata]).toEqual([[], [], { includeSecrets: true, includeMetadata: true }]);
  });

  it("writes a form-data request's fields also as its body text when secrets are left out", () => {
    const graph = smallCollection();
    graph.requests[0].draft = draft({ id: "f", bodyType: "form-data", formDataFields: [{ id: "d", key: "k", type: "text", value: "v", enabled: true }] });
    const written = JSON.parse(nativeExporter.serialize({ data: graph, options: {} })).collection.requests[0].draft;
    expect(JSON.parse(written.body)).toEqual(written.formDataFields);
    expect(JSON.parse(nativeExporter.serialize({ data: graph, options: { includeSecrets: true } })).collection.requests[0].draft.body).toBe("");
  });
});

describe("detecting and checking own-format files", () => {
  const document = (overrides: Record<string, unknown>) => JSON.stringify({ version: 1, app: "Korvane", collection: { id: "c", name: "C", folders: [], requests: [] }, ...overrides });
  const postman = JSON.stringify({ info: { name: "P" }, item: [] });

  it.each<[string, string, string, string, string]>([
    ["a broken .korvane.json is this format's JSON error", "{", "a.korvane.json", "korvane", "Invalid JSON: "],
    ["a Postman document named .korvane.json is refused by this format", postman, "p.korvane.json", "korvane", "Not a valid Korvane collection file."],
    ["version 2 under .json is recognised by no format", document({ version: 2 }), "a.json", "unknown", "Unsupported or unrecognized collection format."],
    ["version 2 under .korvane.json names the version", document({ version: 2 }), "a.korvane.json", "korvane", "Unsupported Korvane export version: 2"],
    ["a missing version is written undefined", document({ version: undefined }), "a.korvane.json", "korvane", "Unsupported Korvane export version: undefined"],
    ["an empty collection name", document({ collection: { id: "c", name: "" } }), "a.json", "korvane", "Korvane collection is missing id or name."],
    ["folders that are not a list", document({ collection: { id: "c", name: "C", folders: {} } }), "a.json", "korvane", "The collection's folders must be a list."],
    ["a request without draft", document({ collection: { id: "c", name: "C", requests: [{ id: "r" }] } }), "a.json", "korvane", "Request 1 of the file has no draft."],
    ["text neither format reads", "hello", "notes.txt", "unknown", "Unsupported or unrecognized collection format."],
  ])("%s", (_, text, filename, formatId, message) => {
    const preview = previewImport(text, filename);
    expect(preview.formatId).toBe(formatId);
    expect(preview.result).toBeNull();
    expect(preview.errors).toHaveLength(1);
    expect(preview.errors[0].message.startsWith(message)).toBe(true);
  });

  it("drops a folder carrying the collection's id, and fills ids and names from the entry", () => {
    const result = nativeImporter.parse(
      document({
        collection: {
          id: "c",
          name: "C",
          folders: [{ id: "c", name: "again", parent_id: null }, { id: "f", name: "F", parent_id: "c" }],
          requests: [{ id: "entry-id", name: "Entry name", collection_id: "f", draft: { id: "", name: "", url: " " } }, { collection_id: "f", draft: { url: "http://a/" } }],
        },
      }),
    );
    expect(result.folders.map((folder) => folder.id)).toEqual(["f"]);
    expect(result.requests[0]).toMatchObject({ id: "entry-id", name: "Entry name", sort_order: 0, draft: { id: "entry-id", name: "Entry name", collectionId: "f" } });
    expect(result.requests[1].id).toMatch(/^[0-9a-f-]{36}$/);
    expect(result.warnings).toEqual([{ path: "Entry name", message: 'Request "Entry name" has an empty URL.' }]);
  });
});
