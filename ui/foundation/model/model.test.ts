// @vitest-environment node
import { describe, expect, it } from "vitest";
import {
  createRequestDraft,
  emptyScripts,
  fileBaseName,
  formatFileSelection,
  getMethodInfo,
  httpMethods,
  HTTP_METHODS,
  methodClassName,
  newId,
  normalizeFormDataField,
  type FormDataField,
} from ".";

describe("newId", () => {
  it("gives distinct lower-case version-4 UUIDs", () => {
    // Past a few fills of the random bytes ids are drawn from.
    const ids = Array.from({ length: 1000 }, newId);
    for (const id of ids) expect(id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(new Set(ids).size).toBe(ids.length);
  });
});

describe("createRequestDraft", () => {
  it("gives each draft its own id and its own script set", () => {
    const first = createRequestDraft();
    const second = createRequestDraft("Login");
    first.scripts.preRequest = "changed";
    expect(first.id).not.toBe(second.id);
    expect(second.scripts.preRequest).toBe("");
    expect(emptyScripts.preRequest).toBe("");
    expect(first.name).toBe("Untitled Request");
    expect(second.name).toBe("Login");
    expect(second).toEqual({
      id: second.id,
      name: "Login",
      method: "GET",
      url: "",
      params: [],
      headers: [],
      bodyType: "none",
      body: "",
      formDataFields: [],
      auth: { type: "none" },
      scripts: { preRequest: "", postResponse: "", tests: "" },
    });
  });
});

describe("method table", () => {
  it("lists the ten methods in picker order", () => {
    expect(httpMethods).toEqual(["GET", "QUERY", "POST", "PUT", "PATCH", "DELETE", "HEAD", "OPTIONS", "TRACE", "CONNECT"]);
    expect(Object.keys(HTTP_METHODS)).toHaveLength(10);
  });

  it.each([
    ["patch", "PATCH", "method-patch"],
    ["Patch", "PATCH", "method-patch"],
    ["QUERY", "QUERY", "method-query"],
    ["PURGE", undefined, "method-purge"],
    ["toString", undefined, "method-tostring"],
  ])("looks %s up case-insensitively", (method, found, className) => {
    expect(getMethodInfo(method)?.name).toBe(found);
    expect(methodClassName(method)).toBe(className);
  });

  it("marks only the bodiless methods as unable to carry a body", () => {
    const withoutBody = httpMethods.filter((name) => !HTTP_METHODS[name].supportsBody);
    expect(withoutBody).toEqual(["GET", "HEAD", "OPTIONS", "TRACE", "CONNECT"]);
    expect(HTTP_METHODS.QUERY.documentation.split("\n\n")).toHaveLength(3);
    expect(HTTP_METHODS.POST).toMatchObject({ semanticKind: "mutation", semanticLabel: "Mutation", color: "#f59e0b", cssClass: "post" });
  });
});

describe("file selections", () => {
  it.each([
    [[], ""],
    [["C:\\data\\a.json"], "a.json"],
    [["/tmp/dir/"], "/tmp/dir/"],
    [["a", "b", "c"], "3 files"],
  ])("labels %j as %j", (paths, label) => {
    expect(formatFileSelection(paths)).toBe(label);
  });

  it("takes the base name after either separator", () => {
    expect(fileBaseName("x/y\\z.bin")).toBe("z.bin");
    expect(fileBaseName("plain")).toBe("plain");
  });

  const field = (changes: Partial<FormDataField>): FormDataField => ({ id: "f", key: "k", type: "file", value: "", enabled: true, ...changes });

  it.each<[string, FormDataField, FormDataField]>([
    ["moves an older single path onto the list", field({ filePath: "x/y.bin" }), field({ filePaths: ["x/y.bin"], value: "y.bin" })],
    ["prefers the list to the older path", field({ filePath: "old", filePaths: ["a", "b"] }), field({ filePaths: ["a", "b"], value: "2 files" })],
    ["drops an empty list", field({ filePaths: [], value: "kept" }), field({ value: "kept" })],
    ["leaves a text field's value alone", field({ type: "text", value: "v", filePath: "p" }), field({ type: "text", value: "v", filePaths: ["p"] })],
  ])("normalizes a stored field: %s", (_, stored, expected) => {
    expect(normalizeFormDataField(stored)).toEqual(expected);
  });
});
