// @vitest-environment node
import { describe, expect, it } from "vitest";
import { collectSourceFiles, dedupeEndpoints, LanguageRegistry, rawRoutesToEndpoints, readPackageJson, relativePath, scoreRoutePath } from ".";
import type { RawRoute, ScanLanguage, ScannedEndpoint } from ".";
import { memoryScanFs, PROJECT_ROOT } from "./testing";

describe("route scores", () => {
  it.each([
    ["src/routes/users.routes.ts", 55],
    ["app/api/users/route.ts", 43],
    ["src/api/users.controller.ts", 40],
    ["src/index.ts", 13],
    ["lib/util.ts", 0],
  ])("%s scores %i", (path, score) => {
    expect(scoreRoutePath(path)).toBe(score);
  });
});

describe("the source walk", () => {
  it("skips ignored and hidden folders at any depth, odd extensions and names without a dot, and ranks by score", async () => {
    const fs = memoryScanFs({
      "lib/util.ts": "",
      "src/routes/users.routes.ts": "",
      ".github/workflow.js": "",
      "a/node_modules/x.js": "",
      "a/b/dist/y.js": "",
      "server.TS": "",
      "Makefile": "",
      "notes.md": "",
      "z.cts": "",
    });
    const files = await collectSourceFiles(fs, PROJECT_ROOT);
    expect(files.map((file) => [file.relativePath, file.priority])).toEqual([
      ["src/routes/users.routes.ts", 55],
      ["lib/util.ts", 0],
      ["z.cts", 0],
    ]);
    expect(files[0].absolutePath).toBe("/project/src/routes/users.routes.ts");
  });

  it("cuts at the limit in walk order before ranking, and stops below depth 12", async () => {
    const files: Record<string, string> = {};
    for (let index = 0; index < 2005; index++) files[`f${String(index).padStart(4, "0")}.ts`] = "";
    files["zz/routes/late.ts"] = "";
    expect((await collectSourceFiles(memoryScanFs(files), PROJECT_ROOT)).length).toBe(2000);
    expect((await collectSourceFiles(memoryScanFs(files), PROJECT_ROOT, { maxFiles: 0 })).length).toBe(0);
    const deep = (levels: number) => `${Array.from({ length: levels }, (_, index) => `d${index}`).join("/")}/x.ts`;
    const walked = await collectSourceFiles(memoryScanFs({ [deep(12)]: "", [deep(13)]: "" }), PROJECT_ROOT);
    expect(walked.map((file) => file.relativePath)).toEqual([deep(12)]);
  });

  it("says what the limit and the depth left out", async () => {
    const files: Record<string, string> = { "deep/1/2/3/4/5/6/7/8/9/10/11/12/x.ts": "" };
    for (let index = 0; index < 5; index++) files[`f${index}.ts`] = "";
    const notices: string[] = [];
    expect(await collectSourceFiles(memoryScanFs(files), PROJECT_ROOT, { maxFiles: 2, onNotice: (notice) => notices.push(notice) })).toHaveLength(2);
    expect(notices).toEqual([
      "Scanned the first 2 files of 5; the rest were not read. Scan a subfolder to reach them.",
      "Folders more than 12 levels deep were not scanned (1 folder, such as deep/1/2/3/4/5/6/7/8/9/10/11/12).",
    ]);
    notices.length = 0;
    await collectSourceFiles(memoryScanFs({ "a.ts": "" }), PROJECT_ROOT, { onNotice: (notice) => notices.push(notice) });
    expect(notices).toEqual([]);
  });

  it("announces the files it takes to the file access as it finds them, no more than its limit", async () => {
    const fs = memoryScanFs({ "a.ts": "", "src/b.ts": "", "src/c.md": "", "lib/deeper/d.ts": "" });
    const announced: string[] = [];
    let listedAfterFirst = 0;
    const readDir = fs.readDir.bind(fs);
    fs.readDir = async (path) => {
      if (announced.length > 0) listedAfterFirst++;
      return readDir(path);
    };
    fs.preload = (paths) => announced.push(...paths);
    const walked = await collectSourceFiles(fs, PROJECT_ROOT, { maxFiles: 2, preload: true });
    expect(announced).toHaveLength(2);
    expect(announced.every((path) => /\/[abd]\.ts$/.test(path))).toBe(true);
    expect(walked).toHaveLength(2);
    // Listings went on after the first file was announced: the reads overlap the walk.
    expect(listedAfterFirst).toBeGreaterThan(0);
    announced.length = 0;
    await collectSourceFiles(fs, PROJECT_ROOT);
    expect(announced).toEqual([]);
  });

  it("applies include and exclude patterns to full paths", async () => {
    const fs = memoryScanFs({ "src/a.ts": "", "src/b.test.ts": "", "lib/c.ts": "" });
    const walked = await collectSourceFiles(fs, PROJECT_ROOT, { includePatterns: ["/src/"], excludePatterns: [".test."] });
    expect(walked.map((file) => file.relativePath)).toEqual(["src/a.ts"]);
  });

  it("fails with a hint when the project folder cannot be read, and skips unreadable subfolders", async () => {
    await expect(collectSourceFiles(memoryScanFs({}), "/elsewhere")).rejects.toThrow(
      "Cannot read project directory. Grant filesystem access when prompted, or re-select the folder. ENOENT: no such directory: /elsewhere",
    );
    const fs = memoryScanFs({ "a/x.ts": "", "b.ts": "" });
    const readDir = fs.readDir;
    fs.readDir = (path) => (path.endsWith("/a") ? Promise.reject(new Error("EACCES")) : readDir(path));
    expect((await collectSourceFiles(fs, PROJECT_ROOT)).map((file) => file.relativePath)).toEqual(["b.ts"]);
  });

  it("lists folders side by side, at most 16 at a time, and keeps the walk order whichever listing answers first", async () => {
    const files: Record<string, string> = {};
    const folders = Array.from({ length: 40 }, (_, index) => `a${index}`);
    for (const folder of folders) Object.assign(files, { [`${folder}/x.ts`]: "", [`${folder}/sub/y.ts`]: "" });
    const fs = memoryScanFs(files);
    const readDir = fs.readDir;
    let open = 0;
    let most = 0;
    fs.readDir = async (path) => {
      open++;
      most = Math.max(most, open);
      // Later folders of a listing answer sooner.
      await new Promise((resume) => setTimeout(resume, 40 - Number(/a(\d+)$/.exec(path)?.[1] ?? 40)));
      open--;
      return readDir(path);
    };
    const depthFirst = [...folders].sort().flatMap((folder) => [`${folder}/sub/y.ts`, `${folder}/x.ts`]);
    expect((await collectSourceFiles(fs, PROJECT_ROOT)).map((file) => file.relativePath)).toEqual(depthFirst);
    expect((await collectSourceFiles(fs, PROJECT_ROOT, { maxFiles: 25 })).map((file) => file.relativePath)).toEqual(depthFirst.slice(0, 25));
    expect(most).toBe(16);
  });

  it.each([
    ["/proj", "/proj", "."],
    ["C:\\proj", "C:\\proj\\src\\a.ts", "src/a.ts"],
    ["/a/b/c", "/a/d", "../../d"],
  ])("relative from %s to %s is %s", (from, to, relative) => {
    expect(relativePath(from, to)).toBe(relative);
  });
});

describe("endpoint records", () => {
  const endpoint = (method: string, path: string, id: string): ScannedEndpoint => ({
    id, name: id, method, path, tags: [], folder: [], headers: [], queryParameters: [], pathParameters: [], responses: [], middleware: [], sourceFile: "", framework: "x", warnings: [],
  });

  it("keeps the first of each method and path, case as written", () => {
    const kept = dedupeEndpoints([endpoint("GET", "/a", "1"), endpoint("get", "/a", "2"), endpoint("GET", "/a", "3"), endpoint("GET", "/b", "4")]);
    expect(kept.map((entry) => entry.id)).toEqual(["1", "2", "4"]);
  });

  it("turns a bare raw route into an endpoint with defaults", () => {
    const route: RawRoute = { method: "GET", path: "/users", tags: [], folder: [], queryParameters: [], pathParameters: [], responses: [], middleware: [], sourceFile: "app/main.py", warnings: [] };
    const [made] = rawRoutesToEndpoints([route, { ...route, summary: "", handler: "h", tags: ["t"] }], "fastapi");
    expect(made).toMatchObject({ id: "GET:/users:app/main.py", name: "GET /users", tags: ["fastapi"], folder: ["General"], headers: [], responses: [{ statusCode: 200 }], framework: "fastapi" });
    const [, named] = rawRoutesToEndpoints([route, { ...route, summary: "", handler: "h", tags: ["t"] }], "fastapi");
    expect(named).toMatchObject({ name: "", tags: ["fastapi", "t"], folder: ["t"] });
  });
});

describe("the language registry", () => {
  const language = (id: string, detect: () => boolean): ScanLanguage => ({ id, name: id, detect, getFrameworkPlugins: () => [] });

  it("registers each id once and detects the first that answers true, a failing detect counting as false", async () => {
    const registry = new LanguageRegistry();
    registry.registerLanguage(language("a", () => { throw new Error("boom"); }));
    registry.registerLanguage(language("b", () => true));
    registry.registerLanguage(language("b", () => false));
    expect(registry.getLanguages().map((entry) => entry.id)).toEqual(["a", "b"]);
    expect((await registry.detectLanguage({ projectPath: "/", fs: memoryScanFs({}) }))?.id).toBe("b");
  });
});

describe("package.json", () => {
  it("answers none for a missing or invalid manifest", async () => {
    expect(await readPackageJson(memoryScanFs({ "package.json": "{ nope" }), PROJECT_ROOT)).toBeUndefined();
    expect(await readPackageJson(memoryScanFs({}), PROJECT_ROOT)).toBeUndefined();
    expect(await readPackageJson(memoryScanFs({ "package.json": '{"name":"x"}' }), PROJECT_ROOT)).toEqual({ name: "x" });
  });
});
