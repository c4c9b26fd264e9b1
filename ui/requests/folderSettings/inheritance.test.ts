// @vitest-environment node
import { describe, expect, it } from "vitest";
import { createRequestDraft, type FolderSettings, type KeyValueEntry, type RequestAuth } from "../../foundation/model";
import {
  applyFolderInheritance,
  collectPostResponseVars,
  extractPostResponseVariables,
  getFolderChain,
  getFolderPresets,
  joinScripts,
  joinStageScripts,
  mergeFolderHeaders,
  mergeFolderVariables,
  resolveInheritedAuth,
  type ChainFolder,
} from "./index";

const header = (key: string, value: string, enabled = true): KeyValueEntry => ({ id: `${key}=${value}`, key, value, enabled });

// A folder row with settings written the way the database stores them.
function folderRow(id: string, parentId: string | null, settings: Partial<FolderSettings> = {}): ChainFolder {
  return {
    id,
    parent_id: parentId,
    headers_json: JSON.stringify(settings.headers ?? []),
    variables_json: JSON.stringify(settings.variables ?? []),
    post_response_vars_json: JSON.stringify(settings.postResponseVars ?? []),
    auth_type: settings.auth?.type ?? "none",
    auth_json: JSON.stringify(settings.auth ?? { type: "none" }),
    scripts_json: JSON.stringify(settings.scripts ?? {}),
    presets_json: JSON.stringify(settings.presets ?? {}),
  };
}

const chainOf = (...rows: ChainFolder[]) => getFolderChain(rows[rows.length - 1].id, rows);

describe("getFolderChain", () => {
  const rows = [folderRow("root", null), folderRow("mid", "root"), folderRow("leaf", "mid"), folderRow("orphan", "gone"), folderRow("a", "b"), folderRow("b", "a")];
  it.each([
    { folderId: "leaf", ids: ["root", "mid", "leaf"] },
    { folderId: "root", ids: ["root"] },
    { folderId: "orphan", ids: ["orphan"] },
    { folderId: "a", ids: ["b", "a"] },
    { folderId: "unknown", ids: [] },
    { folderId: "", ids: [] },
  ])("walks from $folderId up to $ids", ({ folderId, ids }) => {
    expect(getFolderChain(folderId, rows).map((entry) => entry.folder.id)).toEqual(ids);
  });

  it("pairs each folder with its settings", () => {
    const [entry] = getFolderChain("root", [folderRow("root", null, { headers: [header("A", "1")] })]);
    expect(entry.settings.headers).toEqual([header("A", "1")]);
  });
});

describe("mergeFolderHeaders", () => {
  it.each([
    {
      why: "the request's header takes the folder header's place, written as the request writes it",
      folder: [header("X-Api", "folder"), header("Accept", "json")],
      request: [header("x-api", "request")],
      expected: [header("x-api", "request"), header("Accept", "json")],
    },
    {
      why: "a disabled request header leaves the folder header in force",
      folder: [header("X-Api", "folder")],
      request: [header("X-Api", "request", false)],
      expected: [header("X-Api", "folder")],
    },
    {
      why: "disabled and blank rows are left out, the request's own included",
      folder: [header("Off", "x", false), header("   ", "blank")],
      request: [header("", "no key"), header("Own", "1")],
      expected: [header("Own", "1")],
    },
    {
      why: "names are not trimmed before comparing",
      folder: [header("X-Api", "folder")],
      request: [header("X-Api ", "request")],
      expected: [header("X-Api", "folder"), header("X-Api ", "request")],
    },
  ])("$why", ({ folder, request, expected }) => {
    expect(mergeFolderHeaders(chainOf(folderRow("root", null, { headers: folder })), request)).toEqual(expected);
  });

  it("lets the deepest folder beat its ancestors at the ancestor's position", () => {
    const chain = chainOf(
      folderRow("root", null, { headers: [header("A", "root"), header("B", "root")] }),
      folderRow("leaf", "root", { headers: [header("C", "leaf"), header("a", "leaf")] }),
    );
    expect(mergeFolderHeaders(chain, [])).toEqual([header("a", "leaf"), header("B", "root"), header("C", "leaf")]);
  });
});

describe("resolveInheritedAuth", () => {
  const bearer: RequestAuth = { type: "bearer", bearer: { token: "collection-token" } };
  const basic: RequestAuth = { type: "basic", basic: { username: "u", password: "p" } };
  it.each<{ why: string; root: RequestAuth; folder: RequestAuth; request: RequestAuth; expected: RequestAuth }>([
    { why: "inherit skips a folder with auth none", root: bearer, folder: { type: "none" }, request: { type: "inherit" }, expected: bearer },
    { why: "the nearest folder that sets an auth wins", root: bearer, folder: basic, request: { type: "inherit" }, expected: basic },
    { why: "inherit with no ancestor auth gives none", root: { type: "none" }, folder: { type: "inherit" }, request: { type: "inherit" }, expected: { type: "none" } },
    { why: "a request's own auth is kept", root: bearer, folder: basic, request: { type: "jwt", jwt: { token: "j" } }, expected: { type: "jwt", jwt: { token: "j" } } },
    { why: "a request auth of none is kept", root: bearer, folder: basic, request: { type: "none" }, expected: { type: "none" } },
  ])("$why", ({ root, folder, request, expected }) => {
    const chain = chainOf(folderRow("root", null, { auth: root }), folderRow("leaf", "root", { auth: folder }));
    const result = resolveInheritedAuth(chain, request);
    expect(result).toEqual(expected);
    expect(result).not.toBe(request);
  });

  it("gives a deep copy that later edits of the result do not reach", () => {
    const chain = chainOf(folderRow("root", null, { auth: bearer }));
    const result = resolveInheritedAuth(chain, { type: "inherit" });
    result.bearer!.token = "changed";
    expect(chain[0].settings.auth).toEqual(bearer);
  });
});

describe("folder variables, scripts, extractors and presets", () => {
  const chain = chainOf(
    folderRow("root", null, {
      variables: [{ id: "1", key: "base", value: "root", enabled: true }, { id: "2", key: "Mode", value: "root", enabled: true }, { id: "3", key: "off", value: "x", enabled: false }],
      scripts: { preRequest: "rootPre()", postResponse: "rootPost()", tests: "rootTests()" },
      postResponseVars: [
        { id: "e1", key: "token", expr: "$.token", enabled: true },
        { id: "e2", key: "id", expr: "$.items[1].id", enabled: true },
        { id: "e3", key: "off", expr: "$.token", enabled: false },
        { id: "e4", key: " ", expr: "$.token", enabled: true },
      ],
      presets: { defaultMethod: "POST", baseUrl: "https://root.test" },
      auth: { type: "none" },
    }),
    folderRow("mid", "root", {
      variables: [{ id: "4", key: "base", value: "mid", enabled: true }, { id: "5", key: "  ", value: "blank", enabled: true }],
      scripts: { preRequest: "   ", postResponse: "", tests: "midTests()" },
      postResponseVars: [{ id: "e5", key: "token", expr: "$.missing", enabled: true }, { id: "e6", key: "list", expr: "$.items", enabled: true }],
      presets: { baseUrl: "   " },
      auth: { type: "bearer", bearer: { token: "t" } },
    }),
    folderRow("leaf", "mid", { presets: { baseUrl: "  https://leaf.test  " } }),
  );

  it("merges variables root first, case-sensitively, with deeper folders winning", () => {
    expect(mergeFolderVariables(chain)).toEqual({ base: "mid", Mode: "root" });
  });

  it("runs folder scripts root first before the request and after the request's own", () => {
    const inherited = applyFolderInheritance({ ...createRequestDraft(), scripts: { preRequest: "own()", postResponse: "ownPost()", tests: "ownTests()" } }, chain);
    expect(inherited.folderScripts).toEqual({ preRequest: ["rootPre()"], postResponse: ["rootPost()"], tests: ["rootTests()", "midTests()"] });
    expect(joinStageScripts(inherited.folderScripts, inherited.request.scripts)).toEqual({
      preRequest: "rootPre()\n\nown()",
      postResponse: "ownPost()\n\nrootPost()",
      tests: "ownTests()\n\nrootTests()\n\nmidTests()",
    });
    expect(joinScripts(["", "  ", "a", "\n"])).toBe("a");
  });

  it("replaces headers and an inherited auth and leaves the rest of the request alone", () => {
    const request = { ...createRequestDraft(), url: "{{base}}/x", headers: [header("H", "1")], auth: { type: "inherit" } as RequestAuth };
    const { request: result, folderVariables } = applyFolderInheritance(request, chain);
    expect(result.auth).toEqual({ type: "bearer", bearer: { token: "t" } });
    expect(result.headers).toEqual([header("H", "1")]);
    expect(result.url).toBe("{{base}}/x");
    expect(folderVariables.base).toBe("mid");
  });

  it("applies the counting extractors in order, a later one of the same name winning and a miss setting nothing", () => {
    const extractors = collectPostResponseVars(chain);
    expect(extractors.map((extractor) => extractor.id)).toEqual(["e1", "e2", "e5", "e6"]);
    const body = JSON.stringify({ token: "secret-1", items: [{ id: 1 }, { id: 2 }] });
    expect(extractPostResponseVariables(extractors, body)).toEqual({ token: "secret-1", id: "2", list: '[{"id":1},{"id":2}]' });
    expect(extractPostResponseVariables(extractors, "<html>")).toEqual({});
  });

  it("takes the deepest method and non-blank base URL, and notes an ancestor auth", () => {
    expect(getFolderPresets(chain)).toEqual({ defaultMethod: "POST", baseUrl: "https://leaf.test", hasAuth: true });
    expect(getFolderPresets(chainOf(folderRow("root", null, { presets: { baseUrl: " " }, auth: { type: "inherit" } })))).toEqual({ hasAuth: false });
  });

  it("reads presets stored as null, a number or broken text as empty", () => {
    for (const presets_json of ["null", "42", "{broken"]) {
      expect(getFolderPresets(getFolderChain("r", [{ id: "r", parent_id: null, presets_json }]))).toEqual({ hasAuth: false });
    }
  });
});
