import { execFileSync } from "node:child_process";
import { chmodSync, existsSync, mkdirSync, readdirSync, readFileSync, rmSync, statSync, symlinkSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import {
  DEFAULT_KORVANE_GITIGNORE,
  GitNativeError,
  NO_WORKSPACE_FOUND,
  atomicWriteJson,
  autoSaveRequest,
  createHostGitNativeFs,
  openGitNativeProject,
  readProject,
  saveRequestOnDisk,
  createKorvaneWorkspace,
  detectGit,
  discoverWorkspaces,
  parseWorkspaceDir,
  removeStaleTemporaryFiles,
  requestDraftToZelk,
  requestFileDocument,
  serializeWorkspaceDir,
  suggestRequestRelativePath,
  zelkRequestToDraft,
  type WorkspaceGraph,
} from "../ui/projects";
import { createRequestDraft } from "../ui/foundation/model";
import { startDataHost, type DataHost } from "./support/data-host";

/*
 * The project layer on real folders, through the real host: what the tests
 * check on disk is read here with Node's own file functions.
 */

let host: DataHost;
let project: string;
const fs = createHostGitNativeFs();

beforeAll(async () => {
  host = await startDataHost();
});

afterAll(async () => {
  await host?.stop();
});

let counter = 0;
beforeEach(() => {
  counter += 1;
  project = join(host.home, `project-${counter}`);
  mkdirSync(project, { recursive: true });
});

/** Every file below a folder, by relative path, with its text; folders end in "/". */
function tree(folder: string, prefix = ""): Record<string, string> {
  const files: Record<string, string> = {};
  for (const entry of readdirSync(folder, { withFileTypes: true }).sort((a, b) => (a.name < b.name ? -1 : 1))) {
    const relative = `${prefix}${entry.name}`;
    if (entry.isDirectory()) {
      files[`${relative}/`] = "";
      Object.assign(files, tree(join(folder, entry.name), `${relative}/`));
    } else files[relative] = readFileSync(join(folder, entry.name), "utf8");
  }
  return files;
}

async function rejection(promise: Promise<unknown>): Promise<GitNativeError> {
  const reason = await promise.then(
    () => {
      throw new Error("expected a failure");
    },
    (error: unknown) => error,
  );
  if (!(reason instanceof GitNativeError)) throw reason;
  return reason;
}

function workspaceFolder(files: Record<string, unknown>): string {
  const root = join(project, "korvane");
  for (const [relative, content] of Object.entries(files)) {
    mkdirSync(join(root, relative, ".."), { recursive: true });
    writeFileSync(join(root, relative), typeof content === "string" ? content : JSON.stringify(content));
  }
  return root;
}

describe("a new workspace", () => {
  it("is exactly the scaffold, the ignore file, the sample environment and the sample request", async () => {
    const graph = await createKorvaneWorkspace(fs, { projectPath: project, name: "Demo API", id: "col_0123456789abcdef" });
    const files = tree(join(project, "korvane"));
    const now = JSON.parse(files["workspace.json"]!).createdAt as string;
    expect(now).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
    const env = graph.environments[0]!;
    const folder = graph.collectionsRoot.folders[0]!;
    const hello = folder.requests[0]!;
    expect(files).toEqual({
      ".gitignore": "# Local-only / generated\nhistory/\nlogs/\ncache/\ntemp/\n.korvane/\n\n# Secrets \u2014 never commit\n*.secret.json\n.env.secret\n.env.local\n*.local.json\n",
      "collections/": "",
      "collections/Getting Started/": "",
      "collections/Getting Started/Hello.zelk": `{
    "auth": {
        "type": "none"
    },
    "body": {
        "content": "",
        "type": "none"
    },
    "createdAt": "${now}",
    "headers": [],
    "id": "${hello.id}",
    "method": "GET",
    "name": "Hello",
    "query": [],
    "scripts": {
        "postResponse": "",
        "preRequest": "",
        "tests": ""
    },
    "source": {
        "kind": "manual",
        "locked": true
    },
    "updatedAt": "${now}",
    "url": "{{baseUrl}}/",
    "variables": []
}
`,
      "collections/Getting Started/_folder.json": `{\n    "id": "${folder.id}",\n    "name": "Getting Started",\n    "seq": 0\n}\n`,
      "environments/": "",
      "environments/local.json": `{
    "id": "${env.id}",
    "name": "local",
    "seq": 0,
    "variables": [
        {
            "enabled": true,
            "key": "baseUrl",
            "value": "http://localhost:3000"
        }
    ]
}
`,
      "history/": "",
      "mocks/": "",
      "scripts/": "",
      "tests/": "",
      "variables/": "",
      "workspace.json": `{\n    "createdAt": "${now}",\n    "id": "col_0123456789abcdef",\n    "name": "Demo API",\n    "updatedAt": "${now}",\n    "version": 1\n}\n`,
    });
    expect(hello.id).toMatch(/^req_[0-9a-f]{16}$/);
    expect(graph.source).toMatchObject({ kind: "filesystem", rootPath: join(project, "korvane"), projectPath: project, syncStatus: "synced" });
    expect(await discoverWorkspaces(fs, project)).toEqual([{ rootPath: join(project, "korvane"), name: "Demo API", id: "col_0123456789abcdef" }]);
  });

  it("replaces an existing .gitignore, which writing a graph keeps", async () => {
    const root = workspaceFolder({ ".gitignore": "mine\n" });
    const graph = await createKorvaneWorkspace(fs, { projectPath: project, name: "W" });
    expect(readFileSync(join(root, ".gitignore"), "utf8")).toBe(DEFAULT_KORVANE_GITIGNORE);
    writeFileSync(join(root, ".gitignore"), "mine\n");
    await serializeWorkspaceDir(fs, graph);
    expect(readFileSync(join(root, ".gitignore"), "utf8")).toBe("mine\n");
  });

  it("finds several workspaces below korvane/, sorted by name, and tells a git project by its .git", async () => {
    await createKorvaneWorkspace(fs, { projectPath: project, name: "beta", workspaceFolder: "b" });
    await createKorvaneWorkspace(fs, { projectPath: project, name: "Alpha", workspaceFolder: "a" });
    expect((await discoverWorkspaces(fs, project)).map((found) => found.name)).toEqual(["Alpha", "beta"]);
    await expect(createKorvaneWorkspace(fs, { projectPath: project, name: "x", workspaceFolder: "../out" })).rejects.toThrow("Path escapes collection root: ../out");
    expect(await detectGit(fs, project)).toEqual({ hasGit: false, projectPath: project, gitDir: null });
    writeFileSync(join(project, ".git"), "gitdir: /elsewhere\n");
    expect(await detectGit(fs, project)).toEqual({ hasGit: true, projectPath: project, gitDir: join(project, ".git") });
  });
});

describe("reading", () => {
  const workspace = { version: 1, id: "col_1", name: "W" };

  it("orders folders and requests by seq, then name, and names them from their files", async () => {
    const root = workspaceFolder({
      "workspace.json": workspace,
      "collections/b/x.zelk": { name: "Second", seq: 1 },
      "collections/b/y.ZELK": { name: "first", method: "POST" },
      "collections/b/z.zelk": { name: "First" },
      "collections/b/notes.txt": "skipped",
      "collections/b/.hidden.zelk": "not JSON, and skipped",
      "collections/a/_folder.json": { name: "Zed", seq: 2, extra: { kept: true } },
      "collections/c/_folder.json": "null",
      "environments/dev.json": { variables: [{ key: "token", value: "", secret: true }, { key: "host", value: "h" }] },
      "environments/dev.secret.json": { name: "dev", variables: [{ key: "token", value: "s3cret" }, { key: "only", value: "o" }] },
      "environments/lonely.secret.json": { name: "x", variables: [] },
      "environments/Prod.json": { name: "prod", seq: -1 },
      "environments/prod.secret.json": { name: "prod", variables: [{ key: "k", value: "v" }] },
    });
    const graph = await parseWorkspaceDir(fs, root);
    const folders = graph.collectionsRoot.folders;
    expect(folders.map((folder) => [folder.name, folder.relativePath])).toEqual([
      ["b", "collections/b"],
      ["c", "collections/c"],
      ["Zed", "collections/a"],
    ]);
    expect(folders[2]!.meta).toEqual({ name: "Zed", seq: 2, extra: { kept: true } });
    expect(folders[0]!.requests.map((node) => [node.name, node.request.method, node.relativePath])).toEqual([
      ["first", "POST", "collections/b/y.ZELK"],
      ["First", "GET", "collections/b/z.zelk"],
      ["Second", "GET", "collections/b/x.zelk"],
    ]);
    expect(graph.environments.map((node) => [node.name, node.secretsRelativePath])).toEqual([
      ["prod", undefined],
      ["dev", "environments/dev.secret.json"],
    ]);
    expect(graph.environments[1]!.environment.variables).toEqual([
      { key: "token", value: "s3cret", enabled: true, secret: true },
      { key: "host", value: "h", enabled: true },
      { key: "only", value: "o", enabled: true, secret: true },
    ]);
  });

  it.each<[string, Record<string, unknown>, string, string, string]>([
    ["a workspace.json of version 2", { "workspace.json": { ...workspace, version: 2 } }, "UNSUPPORTED_VERSION", "Unsupported workspace version 2 (expected 1)", "workspace.json"],
    ["a version given as text", { "workspace.json": { ...workspace, version: "1" } }, "INVALID_CONFIG", "Invalid input", "workspace.json"],
    ["no version", { "workspace.json": { id: "i", name: "n" } }, "INVALID_CONFIG", "Invalid input", "workspace.json"],
    ["no workspace.json", { "collections/a.zelk": {} }, "NOT_A_COLLECTION", "Missing workspace.json \u2014 not a Korvane workspace", "<root>"],
    ["a request that is not JSON", { "workspace.json": workspace, "collections/a/r.zelk": "{ oops" }, "INVALID_DOCUMENT", "Failed to parse JSON", "<root>/collections/a/r.zelk"],
    ["a request with an empty id", { "workspace.json": workspace, "collections/a/r.zelk": { id: "" } }, "INVALID_DOCUMENT", "Invalid input", "collections/a/r.zelk"],
    ["an environment variable without key", { "workspace.json": workspace, "environments/e.json": { variables: [{ value: 1 }] } }, "INVALID_DOCUMENT", "Invalid input", "environments/e.json"],
  ])("stops at %s", async (_name, files, code, message, path) => {
    const root = workspaceFolder(files);
    const error = await rejection(parseWorkspaceDir(fs, root));
    expect([error.code, error.message, error.path]).toEqual([code, message, path.replace("<root>", root)]);
  });

  it("follows no symbolic link inside the project", async () => {
    const outside = join(host.home, `outside-${counter}`);
    mkdirSync(outside, { recursive: true });
    writeFileSync(join(outside, "stolen.zelk"), JSON.stringify({ name: "Stolen" }));
    const root = workspaceFolder({ "workspace.json": workspace, "collections/a/real.zelk": { name: "Real" } });
    symlinkSync(outside, join(root, "collections/linked"));
    symlinkSync(join(outside, "stolen.zelk"), join(root, "collections/a/link.zelk"));
    const graph = await parseWorkspaceDir(fs, root);
    expect(graph.collectionsRoot.folders.map((folder) => folder.name)).toEqual(["a"]);
    expect(graph.collectionsRoot.folders[0]!.requests.map((node) => node.name)).toEqual(["Real"]);
  });
});

describe("writing", () => {
  async function sample(): Promise<WorkspaceGraph> {
    const graph = await createKorvaneWorkspace(fs, { projectPath: project, name: "W" });
    const folder = graph.collectionsRoot.folders[0]!;
    const draft = { ...createRequestDraft("Login"), headers: [{ id: "h", key: "X-Z", value: "z", enabled: true }, { id: "g", key: "accept", value: "*/*", enabled: true }] };
    folder.requests.push({ id: draft.id, name: draft.name, relativePath: `${folder.relativePath}/Login.zelk`, request: requestDraftToZelk(draft) });
    graph.environments[0]!.environment.variables.push({ key: "token", value: "t0ps3cret", enabled: true, secret: true });
    return graph;
  }

  it("keeps secret values in a secrets file that git ignores", async () => {
    const graph = await sample();
    await serializeWorkspaceDir(fs, graph);
    const root = graph.source.rootPath;
    expect(JSON.parse(readFileSync(join(root, "environments/local.json"), "utf8")).variables).toContainEqual({ key: "token", value: "", enabled: true, secret: true });
    expect(JSON.parse(readFileSync(join(root, "environments/local.secret.json"), "utf8"))).toEqual({ name: "local", variables: [{ key: "token", value: "t0ps3cret", enabled: true, secret: true }] });
    execFileSync("git", ["init", "-q", project]);
    const ignored = execFileSync("git", ["-C", project, "check-ignore", "-v", "korvane/environments/local.secret.json"], { encoding: "utf8" });
    expect(ignored).toBe("korvane/.gitignore:9:*.secret.json\tkorvane/environments/local.secret.json\n");
    expect(() => execFileSync("git", ["-C", project, "check-ignore", "-q", "korvane/environments/local.json"])).toThrow();
    const back = await parseWorkspaceDir(fs, root);
    expect(back.environments[0]!.environment.variables.find((variable) => variable.key === "token")).toEqual({ key: "token", value: "t0ps3cret", enabled: true, secret: true });
  });

  it("writes the same files twice over, except the workspace's updatedAt, and leaves files the graph lacks", async () => {
    const graph = await sample();
    await serializeWorkspaceDir(fs, graph);
    const first = tree(project);
    const reread = await parseWorkspaceDir(fs, graph.source.rootPath);
    reread.collectionsRoot.folders[0]!.requests = reread.collectionsRoot.folders[0]!.requests.filter((node) => node.name !== "Login");
    await serializeWorkspaceDir(fs, reread);
    const second = tree(project);
    const withoutUpdatedAt = (files: Record<string, string>) => ({ ...files, "korvane/workspace.json": files["korvane/workspace.json"]!.replace(/"updatedAt": "[^"]+"/, "") });
    expect(withoutUpdatedAt(second)).toEqual(withoutUpdatedAt(first));
    expect(first["korvane/collections/Getting Started/Login.zelk"]).toMatch(/"headers": \[\n {8}\{\n {12}"enabled": true,\n {12}"id": "g",\n {12}"key": "accept"/);
  });

  it("numbers a second request of the same name in its folder", async () => {
    const graph = await createKorvaneWorkspace(fs, { projectPath: project, name: "W" });
    const folder = graph.collectionsRoot.folders[0]!;
    for (let round = 0; round < 3; round++) {
      const names = (await fs.readDir(join(graph.source.rootPath, folder.relativePath))).map((entry) => entry.name);
      const relativePath = suggestRequestRelativePath(folder.relativePath, "hello", names);
      await atomicWriteJson(fs, join(graph.source.rootPath, relativePath), requestFileDocument(requestDraftToZelk(createRequestDraft("hello"))), graph.source.rootPath);
    }
    expect(readdirSync(join(graph.source.rootPath, folder.relativePath)).sort()).toEqual(["Hello.zelk", "_folder.json", "hello (2).zelk", "hello (3).zelk", "hello (4).zelk"]);
  });

  it("round-trips a draft through its file on disk", async () => {
    const graph = await createKorvaneWorkspace(fs, { projectPath: project, name: "W" });
    const draft = { ...createRequestDraft("Upload \u00e9t\u00e9"), method: "PUT", url: "{{baseUrl}}/files", body: '{"a": "\u65e5\u672c"}', bodyType: "json" as const, tags: ["b", "a"] };
    await atomicWriteJson(fs, join(graph.source.rootPath, "collections/Upload.zelk"), requestFileDocument(requestDraftToZelk(draft)), graph.source.rootPath);
    expect(readFileSync(join(graph.source.rootPath, "collections/Upload.zelk"), "utf8")).toContain('"content": "{\\"a\\": \\"\u65e5\u672c\\"}"');
    const node = (await parseWorkspaceDir(fs, graph.source.rootPath)).collectionsRoot.requests[0]!;
    expect(zelkRequestToDraft(node.request)).toEqual({ ...draft, isFavorite: false });
  });

  it("refuses paths that leave the workspace folder and folders reached through a link, writing nothing", async () => {
    const graph = await createKorvaneWorkspace(fs, { projectPath: project, name: "W" });
    const root = graph.source.rootPath;
    const outside = join(host.home, `outside-${counter}`);
    mkdirSync(outside, { recursive: true });
    symlinkSync(outside, join(root, "collections/linked"));
    const request = requestDraftToZelk(createRequestDraft("x"));
    const attempt = async (relativePath: string) => {
      const copy = await parseWorkspaceDir(fs, root);
      copy.collectionsRoot.requests.push({ id: request.id, name: "x", relativePath, request });
      return rejection(serializeWorkspaceDir(fs, copy));
    };
    expect((await attempt("../escaped.zelk")).message).toBe("Path escapes collection root: ../escaped.zelk");
    expect((await attempt("/tmp/abs.zelk")).message).toBe("Absolute paths are not allowed: /tmp/abs.zelk");
    expect((await attempt("collections/linked/in.zelk")).message).toBe("Path escapes collection root: collections/linked");
    expect(readdirSync(outside)).toEqual([]);
    expect(existsSync(join(project, "escaped.zelk"))).toBe(false);
  });

  it("removes temporary files a killed writer left, and nothing else", async () => {
    const graph = await createKorvaneWorkspace(fs, { projectPath: project, name: "W" });
    const folder = join(graph.source.rootPath, "collections/Getting Started");
    writeFileSync(join(folder, ".Hello.zelk.tmp-a1B2c3"), "{ half");
    writeFileSync(join(graph.source.rootPath, ".workspace.json.tmp-zz99yy"), "");
    writeFileSync(join(folder, ".notes.tmp-short"), "kept");
    chmodSync(join(folder, ".notes.tmp-short"), 0o600);
    const removed = await removeStaleTemporaryFiles(fs, graph.source.rootPath);
    expect(removed.sort()).toEqual([join(graph.source.rootPath, ".workspace.json.tmp-zz99yy"), join(folder, ".Hello.zelk.tmp-a1B2c3")].sort());
    expect(readdirSync(folder).sort()).toEqual([".notes.tmp-short", "Hello.zelk", "_folder.json"]);
    expect(statSync(join(folder, "Hello.zelk")).size).toBeGreaterThan(0);
  });
});

describe("opening a project and saving into it", () => {
  const gettingStarted = "collections/Getting Started";

  async function opened() {
    const graph = await createKorvaneWorkspace(fs, { projectPath: project, name: "Shop" });
    const root = graph.source.rootPath;
    const { rows } = await readProject(fs, root, project);
    const folder = rows.folders.find((row) => row.name === "Getting Started")!;
    const hello = rows.requests.find((row) => row.name === "Hello")!;
    return { root, rows, folder, hello, save: (draft: ReturnType<typeof createRequestDraft>) => saveRequestOnDisk(fs, { request: draft, collectionId: folder.id, folders: rows.folders, workspaceRootPath: root }) };
  }

  it("a folder without korvane/ is refused when no workspace may be made, and opened with a new one otherwise", async () => {
    await expect(openGitNativeProject(fs, { projectPath: project, createIfMissing: false })).rejects.toThrow(NO_WORKSPACE_FOUND);
    expect(existsSync(join(project, "korvane"))).toBe(false);
    const open = (await openGitNativeProject(fs, { projectPath: project }))!;
    expect(open).toMatchObject({ projectPath: project, workspaceRootPath: join(project, "korvane"), workspaceName: `project-${counter}`, createdWorkspace: true, hasGit: false });
    expect(open.rows.requests.map((row) => [row.name, row.source_path])).toEqual([["Hello", `${gettingStarted}/Hello.zelk`]]);
    const again = (await openGitNativeProject(fs, { projectPath: project, createIfMissing: false }))!;
    expect([again.createdWorkspace, again.workspaceId]).toEqual([false, open.workspaceId]);
  });

  it("a new request named like a file of its folder gets the next free name; a renamed one keeps its file", async () => {
    const { root, hello, save } = await opened();
    const fresh = await save({ ...createRequestDraft("hello"), id: "req_00000000000000b1" });
    expect(fresh.source_path).toBe(`${gettingStarted}/hello (2).zelk`);
    const renamed = await save({ ...zelkRequestToDraft(JSON.parse(readFileSync(join(root, hello.source_path!), "utf8"))), name: "Greeting" });
    expect(renamed.source_path).toBe(`${gettingStarted}/Hello.zelk`);
    expect(readdirSync(join(root, gettingStarted)).sort()).toEqual(["Hello.zelk", "_folder.json", "hello (2).zelk"]);
  });

  it("a save keeps what the editor does not show: order, description, variables, provenance, creation time and unknown members", async () => {
    const { root, hello, save } = await opened();
    const file = join(root, hello.source_path!);
    const onDisk = {
      ...JSON.parse(readFileSync(file, "utf8")),
      seq: 3,
      description: "Says hello",
      variables: [{ key: "who", value: "world", enabled: true }],
      source: { kind: "scanner", locked: false, routeFile: "src/hello.ts", endpointId: "GET /" },
      createdAt: "2025-05-05T05:05:05.000Z",
      "x-later": [1, 2],
    };
    writeFileSync(file, JSON.stringify(onDisk));
    await save({ ...zelkRequestToDraft(onDisk), url: "http://127.0.0.1:9/hello" });
    const written = JSON.parse(readFileSync(file, "utf8"));
    expect(written).toMatchObject({ url: "http://127.0.0.1:9/hello", seq: 3, description: "Says hello", variables: onDisk.variables, source: onDisk.source, createdAt: onDisk.createdAt, "x-later": [1, 2] });
    expect(written.updatedAt).not.toBe(onDisk.updatedAt);
  });

  it("an autosave leaves a file alone that another program changed since it was read, and writes a deleted one anew", async () => {
    const { root, rows, folder, hello } = await opened();
    const file = join(root, hello.source_path!);
    const args = { request: { ...createRequestDraft("Hello"), id: hello.id, url: "http://127.0.0.1:9/mine" }, collectionId: folder.id, folders: rows.folders, workspaceRootPath: root, sourcePath: hello.source_path! };
    const theirs = JSON.stringify({ ...JSON.parse(readFileSync(file, "utf8")), url: "http://127.0.0.1:9/theirs" });
    writeFileSync(file, theirs);
    expect(await autoSaveRequest(fs, args)).toEqual({ kind: "changedOnDisk" });
    expect(readFileSync(file, "utf8")).toBe(theirs);

    // Once read again, the page's draft may go over it.
    await readProject(fs, root, project);
    expect((await autoSaveRequest(fs, args)).kind).toBe("written");
    expect(JSON.parse(readFileSync(file, "utf8")).url).toBe("http://127.0.0.1:9/mine");

    rmSync(file);
    const anew = await autoSaveRequest(fs, args);
    expect(anew.kind === "written" && anew.row.source_path).toBe(`${gettingStarted}/Hello.zelk`);
    expect(JSON.parse(readFileSync(file, "utf8")).url).toBe("http://127.0.0.1:9/mine");
  });

  it("after another program changes request files, reading only those gives the rows a whole read gives", async () => {
    const { root } = await opened();
    const folder = join(root, gettingStarted);
    writeFileSync(join(folder, "Zed.zelk"), JSON.stringify({ id: "req_00000000000000c1", name: "Zed", method: "GET", url: "http://127.0.0.1:9/zed", seq: 9 }));
    await readProject(fs, root, project);
    const changed = [join(folder, "Hello.zelk"), join(folder, "Added.zelk"), join(folder, "Zed.zelk"), join(folder, ".Hello.zelk.swp")];
    writeFileSync(changed[0]!, JSON.stringify({ ...JSON.parse(readFileSync(changed[0]!, "utf8")), url: "http://127.0.0.1:9/changed", seq: 5 }));
    writeFileSync(changed[1]!, JSON.stringify({ id: "req_00000000000000c2", name: "Added", method: "POST", url: "http://127.0.0.1:9/added", seq: 1 }));
    rmSync(changed[2]!);
    const comparable = (rows: Awaited<ReturnType<typeof readProject>>["rows"]) => ({
      folders: rows.folders.map(({ id, parent_id, name, source_path }) => ({ id, parent_id, name, source_path })),
      requests: rows.requests.map(({ id, collection_id, name, url, sort_order, source_path }) => ({ id, collection_id, name, url, sort_order, source_path })),
    });
    const partial = comparable((await readProject(fs, root, project, changed)).rows);
    expect(partial.requests.map((request) => [request.name, request.url])).toEqual([["Added", "http://127.0.0.1:9/added"], ["Hello", "http://127.0.0.1:9/changed"]]);
    expect(partial).toEqual(comparable((await readProject(fs, root, project)).rows));
  });

  it("a change that is not a request file of a known folder reads the whole folder again", async () => {
    const { root } = await opened();
    await readProject(fs, root, project);
    mkdirSync(join(root, "collections/New"));
    writeFileSync(join(root, "collections/New/In.zelk"), JSON.stringify({ id: "req_00000000000000d1", name: "In", method: "GET" }));
    const { rows } = await readProject(fs, root, project, [join(root, "collections/New/In.zelk")]);
    expect(rows.folders.map((folder) => folder.name)).toContain("New");
    expect(rows.requests.map((request) => request.name).sort()).toEqual(["Hello", "In"]);
  });
});
