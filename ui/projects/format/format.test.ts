// @vitest-environment node
import { describe, expect, it } from "vitest";
import {
  DEFAULT_KORVANE_GITIGNORE,
  GitNativeError,
  canonicalize,
  compareNames,
  createUid,
  filenameFromName,
  mergeSecretOverlay,
  parseJson,
  requestFileName,
  resolveUnderRoot,
  serializeJson,
  stripSecretVariables,
  suggestRequestRelativePath,
  validateDocument,
  zelkAuthSchema,
  zelkBodySchema,
  zelkFolderMetaSchema,
  zelkRequestSchema,
  zelkWorkspaceSchema,
} from ".";

const posixJoin = (...parts: string[]) => parts.join("/");

function failure(run: () => unknown): GitNativeError {
  try {
    run();
  } catch (error) {
    if (error instanceof GitNativeError) return error;
    throw error;
  }
  throw new Error("expected a GitNativeError");
}

describe("canonical JSON text", () => {
  it("writes members in name order with 4-space indent, LF line ends and one final LF", () => {
    const text = serializeJson({ url: "u", name: "N", id: "i", auth: { type: "none" }, empty: {}, list: [], nothing: null, gone: undefined });
    expect(text).toBe('{\n    "auth": {\n        "type": "none"\n    },\n    "empty": {},\n    "id": "i",\n    "list": [],\n    "name": "N",\n    "nothing": null,\n    "url": "u"\n}\n');
    expect(serializeJson({})).toBe("{}\n");
  });

  it("writes non-ASCII as itself and escapes only quotes, backslashes, controls and lone surrogates", () => {
    expect(serializeJson({ k: 'é — 日本 "q" \\ \n\r\t\b\f\u0001 \ud800 \u2028 😀' })).toBe(
      '{\n    "k": "é — 日本 \\"q\\" \\\\ \\n\\r\\t\\b\\f\\u0001 \\ud800 \u2028 😀"\n}\n',
    );
    expect(serializeJson({ n: 1.5, i: 3, big: 1e21, small: 0.1 })).toBe('{\n    "big": 1e+21,\n    "i": 3,\n    "n": 1.5,\n    "small": 0.1\n}\n');
  });

  it("sorts headers, query and variables by key at any depth, stably, and leaves other lists alone", () => {
    const rows = (...keys: string[]) => keys.map((key, index) => ({ key, value: String(index) }));
    const value = canonicalize({
      headers: rows("b", "A", "a", "a"),
      body: { formData: rows("z", "y") },
      tags: ["z", "a"],
      postResponseVars: rows("z", "a"),
      nested: { variables: rows("Zeta", "alpha", "Beta") },
      query: [{ key: "b" }, "not an object", { key: "a" }],
    }) as Record<string, unknown>;
    expect(value.headers).toEqual([{ key: "a", value: "2" }, { key: "a", value: "3" }, { key: "A", value: "1" }, { key: "b", value: "0" }]);
    expect((value.body as { formData: unknown }).formData).toEqual(rows("z", "y"));
    expect(value.tags).toEqual(["z", "a"]);
    expect(value.postResponseVars).toEqual(rows("z", "a"));
    expect((value.nested as { variables: Array<{ key: string }> }).variables.map((row) => row.key)).toEqual(["alpha", "Beta", "Zeta"]);
    expect(value.query).toEqual(["not an object", { key: "a" }, { key: "b" }]);
  });

  it("orders names by the fixed collation, whatever the machine's locale", () => {
    const names = ["b", "Authorization", "10", "accept", "A", "a", " space", "-dash", "2"];
    expect([...names].sort(compareNames)).toEqual([" space", "-dash", "10", "2", "a", "A", "accept", "Authorization", "b"]);
  });

  it("keeps members named __proto__ and constructor as data", () => {
    const parsed = parseJson('{"key":"k","__proto__":{"polluted":true},"constructor":"c"}', "x.json");
    const text = serializeJson(parsed);
    expect(text).toContain('"__proto__": {\n        "polluted": true\n    }');
    expect(({} as Record<string, unknown>).polluted).toBeUndefined();
    const request = validateDocument(zelkRequestSchema, { id: "i", name: "n", method: "GET", headers: [JSON.parse('{"key":"k","__proto__":"kept"}')] }, "r.zelk");
    expect(Object.getOwnPropertyDescriptor(request.headers[0], "__proto__")?.value).toBe("kept");
    expect(Object.getPrototypeOf(request.headers[0])).toBe(Object.prototype);
  });

  it("raises INVALID_DOCUMENT for a text that is not JSON", () => {
    const error = failure(() => parseJson("{ nope", "/p/korvane/workspace.json"));
    expect([error.code, error.message, error.path]).toEqual(["INVALID_DOCUMENT", "Failed to parse JSON", "/p/korvane/workspace.json"]);
    expect(error.cause).toBeInstanceOf(SyntaxError);
  });
});

describe("documents", () => {
  it("fills a request file holding only {} with the reader's defaults", () => {
    const request = validateDocument(zelkRequestSchema, { id: "req_1", name: "Hello", method: "GET" }, "collections/Hello.zelk");
    expect(request).toEqual({
      id: "req_1",
      name: "Hello",
      method: "GET",
      url: "",
      headers: [],
      query: [],
      body: { type: "none", content: "" },
      auth: { type: "none" },
      scripts: { preRequest: "", postResponse: "", tests: "" },
      variables: [],
      tags: [],
      createdAt: "",
      updatedAt: "",
    });
  });

  it.each([
    ["an empty id", { id: "", name: "n", method: "GET" }],
    ["a header without key", { id: "i", name: "n", method: "GET", headers: [{ value: "v" }] }],
    ["null where text belongs", { id: "i", name: "n", method: "GET", url: null }],
    ["an unknown body type", { id: "i", name: "n", method: "GET", body: { type: "yaml" } }],
    ["an unknown auth type", { id: "i", name: "n", method: "GET", auth: { type: "digest" } }],
    ["a fractional seq", { id: "i", name: "n", method: "GET", seq: 1.5 }],
    ["an auth part missing a member", { id: "i", name: "n", method: "GET", auth: { type: "basic", basic: { username: "u" } } }],
  ])("refuses a request with %s as 'Invalid input' at its relative path", (_name, value) => {
    const error = failure(() => validateDocument(zelkRequestSchema, value, "collections/A/x.zelk"));
    expect([error.code, error.message, error.path]).toEqual(["INVALID_DOCUMENT", "Invalid input", "collections/A/x.zelk"]);
  });

  it("keeps unknown members of records and drops those inside auth parts and the GraphQL body", () => {
    const request = validateDocument(zelkRequestSchema, { id: "i", name: "n", method: "GET", extra: 1 }, "r");
    expect(request).toHaveProperty("extra", 1);
    expect(validateDocument(zelkAuthSchema, { type: "bearer", bearer: { token: "t", other: 1 }, more: 2 }, "r")).toEqual({ type: "bearer", bearer: { token: "t" }, more: 2 });
    expect(validateDocument(zelkBodySchema, { type: "graphql", graphql: { query: "{a}", other: 1 } }, "r")).toEqual({
      type: "graphql",
      content: "",
      graphql: { query: "{a}", variables: "{\n  \n}", operationName: null },
    });
    expect(validateDocument(zelkAuthSchema, { type: "apikey", apikey: { key: "k", value: "v" } }, "r").apikey).toEqual({ key: "k", value: "v", addTo: "header" });
  });

  it("accepts an empty folder meta and a workspace only at version 1", () => {
    expect(validateDocument(zelkFolderMetaSchema, {}, "m")).toEqual({});
    expect(() => validateDocument(zelkWorkspaceSchema, { version: 2, id: "i", name: "n" }, "workspace.json")).toThrow("Invalid input");
    expect(() => validateDocument(zelkWorkspaceSchema, { version: "1", id: "i", name: "n" }, "workspace.json")).toThrow("Invalid input");
  });

  it("has a .gitignore of twelve lines, each ended by a line feed", () => {
    const lines = DEFAULT_KORVANE_GITIGNORE.split("\n");
    expect(lines.length).toBe(13);
    expect(lines.at(-1)).toBe("");
    expect(lines[7]).toBe("# Secrets \u2014 never commit");
    expect(lines[8]).toBe("*.secret.json");
  });

  it("makes ids of the prefix and the first 16 digits of a version-4 UUID", () => {
    for (const prefix of ["req", "fld", "env", "col"]) expect(createUid(prefix)).toMatch(new RegExp(`^${prefix}_[0-9a-f]{12}4[0-9a-f]{3}$`));
    expect(createUid()).toMatch(/^req_/);
  });
});

describe("names and paths", () => {
  it.each([
    ["a/b:c", "abc"],
    ["Users / list", "Users list"],
    ["  Get\tuser   list ", "Get user list"],
    ["???", "Untitled"],
    [" \t ", "Untitled"],
    ['<x>|"y"*\\', "xy"],
    ["line\nbreak\u0000", "line break"],
    // The reader skips names that begin with a dot, and ".." would leave the folder.
    [".hidden", "hidden"],
    [".git", "git"],
    ["..", "Untitled"],
    [". . .env", "env"],
    ["v1.2..x", "v1.2..x"],
  ])("filenameFromName(%j) is %j", (name, expected) => {
    expect(filenameFromName(name)).toBe(expected);
  });

  it("adds no second extension and numbers a name already taken in its folder, ignoring case", () => {
    expect(requestFileName("Login.ZELK")).toBe("Login.ZELK");
    expect(requestFileName("Login")).toBe("Login.zelk");
    expect(suggestRequestRelativePath("collections/Auth", "Login", ["login.zelk", "Login (2).zelk"])).toBe("collections/Auth/Login (3).zelk");
    expect(suggestRequestRelativePath("", "Login", ["LOGIN.ZELK"])).toBe("Login (2).zelk");
    expect(suggestRequestRelativePath("c", "Other", ["login.zelk"])).toBe("c/Other.zelk");
  });

  it.each([
    ["../x", "Path escapes collection root: ../x"],
    ["a/../b", "Path escapes collection root: a/../b"],
    ["a\\..\\..\\etc", "Path escapes collection root: a\\..\\..\\etc"],
    ["/etc/passwd", "Absolute paths are not allowed: /etc/passwd"],
    ["\\etc", "Absolute paths are not allowed: \\etc"],
    ["C:/x", "Absolute paths are not allowed: C:/x"],
    ["c:x", "Absolute paths are not allowed: c:x"],
  ])("resolveUnderRoot refuses %j", (relative, message) => {
    const error = failure(() => resolveUnderRoot("/p/korvane", relative, posixJoin));
    expect([error.code, error.message, error.path]).toEqual(["PATH_ESCAPE", message, relative]);
  });

  it("joins relative paths under the root, backslashes as separators", () => {
    expect(resolveUnderRoot("/p/korvane/", "collections\\A\\x.zelk", posixJoin)).toBe("/p/korvane/collections/A/x.zelk");
    expect(resolveUnderRoot("/p/korvane", "./a", posixJoin)).toBe("/p/korvane/./a");
    expect(resolveUnderRoot("/p/korvane", "", posixJoin)).toBe("/p/korvane");
    // A join that leaves the root is caught after joining.
    expect(() => resolveUnderRoot("/p/korvane", "a", () => "/p/korvane-other/a")).toThrow("Path escapes collection root: a");
  });
});

describe("secret variables", () => {
  const kv = (key: string, value: string, extra: object = {}) => ({ key, value, enabled: true, ...extra });

  it("blanks secret values for the environment file and keeps them for the secrets file", () => {
    const { publicVars, secretVars } = stripSecretVariables([kv("host", "h"), kv("token", "t", { secret: true })]);
    expect(publicVars).toEqual([kv("host", "h"), kv("token", "", { secret: true })]);
    expect(secretVars).toEqual([kv("token", "t", { secret: true })]);
  });

  it("fills secret values back in place, appends secret-only keys and marks all of them secret", () => {
    const merged = mergeSecretOverlay([kv("a", "1"), kv("token", "", { secret: true }), kv("a", "2")], [kv("token", "t"), kv("extra", "x", { secret: false })]);
    expect(merged).toEqual([kv("a", "2"), kv("token", "t", { secret: true }), kv("extra", "x", { secret: true })]);
  });
});
