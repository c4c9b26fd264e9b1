// @vitest-environment node
import { describe, expect, it } from "vitest";
import { formatRegistry } from "./formats";
import { exportCollection, previewImport } from "./pipeline";
import { ImportExportRegistry } from "./registry";
import type { CollectionImporter } from "./types";

const importer = (id: string, detect: CollectionImporter["detect"]): CollectionImporter => ({ id, name: id, extensions: [], detect, validate: () => [], parse: () => ({ rootFolder: { id: "r", parent_id: null, name: id, sort_order: 0 }, folders: [], requests: [], variables: [], warnings: [] }) });

describe("the format registry", () => {
  it("holds the own format first, then Postman, for import and export", () => {
    expect(formatRegistry.getImporters().map((entry) => entry.id)).toEqual(["korvane", "postman"]);
    expect(formatRegistry.getExporters().map((entry) => [entry.id, entry.name, entry.defaultExtension])).toEqual([
      ["korvane", "Korvane", "korvane.json"],
      ["postman", "Postman", "json"],
    ]);
  });

  it("keeps the first of two registrations with one id, and skips a detector that throws", () => {
    const registry = new ImportExportRegistry();
    registry.registerImporter(importer("a", () => {
      throw new Error("broken detector");
    }));
    registry.registerImporter(importer("b", () => true));
    registry.registerImporter(importer("b", () => false));
    expect(registry.getImporters()).toHaveLength(2);
    expect(registry.detectImporter("x")?.id).toBe("b");
  });

  it("refuses an export format it does not know", () => {
    expect(() => exportCollection("har", { data: { rootFolder: { id: "r", parent_id: null, name: "r", sort_order: 0 }, folders: [], requests: [] }, options: {} })).toThrow("Unsupported export format: har");
  });

  it("answers a format id that names no importer as unrecognised", () => {
    expect(previewImport("{}", "a.json", "openapi")).toMatchObject({ formatId: "unknown", formatLabel: "Unknown", errors: [{ message: "Unsupported or unrecognized collection format." }] });
  });
});

// Files made to hurt the page or other collections.
describe("hostile files", () => {
  const nested = (depth: number) => {
    let items: unknown[] = [{ name: "leaf", request: { url: "http://a/" } }];
    for (let level = 0; level < depth; level += 1) items = [{ name: `level ${level}`, item: items }];
    return JSON.stringify({ info: { name: "Deep" }, item: items });
  };

  it("imports 64 nested folders and refuses 65 with a message", () => {
    expect(previewImport(nested(64), "deep.json").folderCount).toBe(64);
    expect(previewImport(nested(65), "deep.json").errors).toEqual([
      { message: "Folders are nested more than 64 levels deep; this file cannot be imported.", suggestion: "Check the file structure and try again." },
    ]);
  });

  it("keeps __proto__, constructor and prototype keys as data and leaves Object.prototype alone", () => {
    const text = `{"info":{"name":"__proto__"},"__proto__":{"polluted":1},"item":[{"name":"constructor","request":{"url":"http://a/","header":[{"key":"__proto__","value":"x"}],"auth":{"type":"apikey","apikey":{"__proto__":{"key":"k"},"prototype":"p","key":"constructor"}},"body":{"mode":"formdata","formdata":[{"key":"__proto__","type":"file","src":"/a"},{"key":"__proto__","type":"file","src":"/b"}]}}}]}`;
    const preview = previewImport(text, "evil.json");
    const draft = preview.result!.requests[0].draft;
    expect(preview.collectionName).toBe("__proto__");
    expect(draft.name).toBe("constructor");
    expect(draft.headers[0].key).toBe("__proto__");
    expect(draft.auth).toEqual({ type: "apikey", apikey: { key: "constructor", value: "", addTo: "header" } });
    expect(draft.formDataFields).toMatchObject([{ key: "__proto__", filePaths: ["/a", "/b"] }]);
    expect(({} as Record<string, unknown>).polluted).toBeUndefined();
    expect(Object.getPrototypeOf(draft)).toBe(Object.prototype);
  });

  it("points own-format links that are empty, dangling or looping at the root, and renumbers repeated ids", () => {
    const text = JSON.stringify({
      version: 1,
      app: "Korvane",
      collection: {
        id: "c",
        name: "C",
        folders: [
          { id: "a", name: "A", parent_id: "b" },
          { id: "b", name: "B", parent_id: "a" },
          { id: "x", name: "X", parent_id: "folder-of-another-collection" },
          { id: "x", name: "X again", parent_id: "" },
        ],
        requests: [
          { id: "r", collection_id: "folder-of-another-collection", draft: { id: "r", name: "R", url: "http://a/" } },
          { id: "r", collection_id: "a", draft: { id: "r", name: "R again", url: "http://a/" } },
        ],
      },
    });
    const { folders, requests } = previewImport(text, "c.korvane.json").result!;
    const parentOf = Object.fromEntries(folders.map((folder) => [folder.name, folder.parent_id]));
    expect([parentOf.X, parentOf["X again"]]).toEqual(["c", "c"]);
    expect([parentOf.A, parentOf.B].filter((parent) => parent === "c")).toHaveLength(1);
    expect(new Set(folders.map((folder) => folder.id)).size).toBe(4);
    expect(requests.map((request) => [request.collection_id, request.draft.collectionId])).toEqual([
      ["c", "c"],
      ["a", "a"],
    ]);
    expect(requests[1].id).not.toBe("r");
    expect(requests[1].draft.id).toBe(requests[1].id);
  });
});
