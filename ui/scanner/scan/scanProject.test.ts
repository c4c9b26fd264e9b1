// @vitest-environment node
import { beforeAll, describe, expect, it } from "vitest";
import type { FrameworkScanner, ScanProgress, ScannedEndpoint } from "../core";
import { DeclinedFileError, LanguageRegistry } from "../core";
import { memoryScanFs, PROJECT_ROOT } from "../core/testing";
import { useGrammarFromDisk } from "../python/testing";
import { NO_LANGUAGE_MESSAGE, NO_ROUTES_MESSAGE, scanProject } from "./scanProject";

const manifest = (dependencies: Record<string, string>) => JSON.stringify({ dependencies });

async function scan(files: Record<string, string>, options: { frameworks?: string[] } = {}) {
  const progress: ScanProgress[] = [];
  const result = await scanProject(memoryScanFs(files), { projectPath: PROJECT_ROOT, ...options, onProgress: (event) => progress.push(event) });
  return { result, progress };
}

describe("scanProject", () => {
  it("answers an unknown language for a folder without a manifest", async () => {
    const { result, progress } = await scan({ "main.go": "" });
    expect(result).toMatchObject({ projectPath: PROJECT_ROOT, language: "unknown", framework: "unknown", frameworks: [], endpoints: [], warnings: [{ message: NO_LANGUAGE_MESSAGE, severity: "error" }] });
    expect(progress.map((event) => event.stage)).toEqual(["detecting-language"]);
  });

  it("answers no framework for a manifest naming none", async () => {
    const { result } = await scan({ "package.json": manifest({ lodash: "1" }) });
    expect(result).toMatchObject({ language: "node", framework: "none", frameworks: [], warnings: [{ message: "No supported frameworks detected for Node.js.", severity: "warning" }] });
  });

  it("scans express and koa, keeping the express endpoint of a route both find", async () => {
    const files = { "package.json": manifest({ express: "4", koa: "2" }), "app.ts": "const app = require('express')(); app.get('/a', h)" };
    const { result, progress } = await scan(files);
    expect(result.framework).toBe("express, koa");
    expect(result.frameworks).toEqual(["express", "koa"]);
    expect(result.endpoints.map((endpoint) => [endpoint.framework, endpoint.tags[0], endpoint.path])).toEqual([["express", "express", "/a"]]);
    expect(progress.filter((event) => event.stage === "extracting-routes").map((event) => [event.message, event.percent])).toEqual([
      ["Scanning Express routes...", 20],
      ["Scanning Koa routes...", 50],
    ]);
    expect(progress.at(-1)).toEqual({ stage: "complete", message: "Found 1 endpoints", percent: 100, routesFound: 1 });
    expect(progress[1]).toEqual({ stage: "detecting-framework", message: "Detected Node.js. Finding frameworks...", percent: 15 });
    expect((await scan(files, { frameworks: ["koa"] })).result.framework).toBe("koa");
  });

  it("runs next twice for a nitro project and lists each route once", async () => {
    const { result } = await scan({ "package.json": manifest({ next: "14", nitropack: "2" }), "app/api/a/route.ts": "export function GET() {}" });
    expect(result.frameworks).toEqual(["nextjs", "nitro"]);
    expect(result.endpoints.map((endpoint) => `${endpoint.framework} ${endpoint.method} ${endpoint.path}`)).toEqual(["nextjs GET /api/a"]);
  });

  it("turns a failed framework scan into a warning and keeps the others' endpoints", async () => {
    const endpoint = { method: "GET", path: "/ok" } as ScannedEndpoint;
    const failing: FrameworkScanner = { id: "bad", name: "Bad", languageId: "x", detect: () => true, scan: () => Promise.reject(new Error("exploded")) };
    const working: FrameworkScanner = { id: "good", name: "Good", languageId: "x", detect: () => true, scan: () => [endpoint] };
    const registry = new LanguageRegistry();
    registry.registerLanguage({ id: "x", name: "X", detect: () => true, getFrameworkPlugins: () => [failing, working] });
    const result = await scanProject(memoryScanFs({}), { projectPath: PROJECT_ROOT }, registry);
    expect(result.frameworks).toEqual(["bad", "good"]);
    expect(result.endpoints).toEqual([endpoint]);
    expect(result.warnings).toEqual([{ message: "Bad scanner failed: exploded", severity: "warning" }]);
  });

  it("warns when no route is found, and passes on the file access's notices once", async () => {
    const fs = memoryScanFs({ "package.json": manifest({ express: "4" }) });
    fs.notices = () => ["Skipped large file (2000000 bytes): /project/big.js", "Skipped large file (2000000 bytes): /project/big.js"];
    const result = await scanProject(fs, { projectPath: PROJECT_ROOT });
    expect(result.warnings.map((warning) => warning.message)).toEqual([NO_ROUTES_MESSAGE, "Skipped large file (2000000 bytes): /project/big.js"]);
  });

  it("tells a file cap met by each framework's walk once, beside the routes it found", async () => {
    const files: Record<string, string> = { "package.json": manifest({ express: "4", koa: "2" }), "app.ts": "const app = require('express')(); app.get('/a', h)" };
    for (let index = 0; index < 30; index++) files[`lib/f${index}.ts`] = "";
    const result = await scanProject(memoryScanFs(files), { projectPath: PROJECT_ROOT, maxFiles: 10 });
    expect(result.endpoints.map((endpoint) => endpoint.path)).toEqual(["/a"]);
    expect(result.warnings).toEqual([{ message: "Scanned the first 10 files of 31; the rest were not read. Scan a subfolder to reach them.", severity: "warning" }]);
  });

  const deep = (levels: number, name: string) => `${Array.from({ length: levels }, (_, index) => `d${index}`).join("/")}/${name}`;
  const SPRING_POM = "<project><dependencies><dependency><groupId>org.springframework.boot</groupId><artifactId>spring-boot-starter-web</artifactId></dependency></dependencies></project>";
  const languages: Array<{ language: string; files: Record<string, string>; source: string; depth: number }> = [
    { language: "node", files: { "package.json": manifest({ express: "4" }), "app.ts": "const app = require('express'); const server = app(); server.get('/a', h)" }, source: "big.ts", depth: 12 },
    { language: "python", files: { "requirements.txt": "fastapi\n", "main.py": "from fastapi import FastAPI\napp = FastAPI()\n@app.get('/a')\ndef a():\n    pass\n" }, source: "big.py", depth: 15 },
    {
      language: "java",
      files: { "pom.xml": SPRING_POM, "src/main/java/a/AController.java": '@RestController\npublic class AController {\n  @GetMapping("/a")\n  public String a() { return ""; }\n}\n' },
      source: "src/main/java/a/Big.java",
      depth: 18,
    },
  ];

  beforeAll(() => useGrammarFromDisk());

  it.each(languages)("tells of $language folders below the depth limit once, with the routes found above them", async ({ files, source, depth }) => {
    const result = await scanProject(memoryScanFs({ ...files, [deep(depth + 1, source)]: "", [deep(depth + 2, source)]: "" }), { projectPath: PROJECT_ROOT });
    expect(result.endpoints.map((endpoint) => `${endpoint.method} ${endpoint.path}`)).toEqual(["GET /a"]);
    expect(result.warnings).toEqual([{ message: `Folders more than ${depth} levels deep were not scanned (1 folder, such as ${deep(depth + 1, "").slice(0, -1)}).`, severity: "warning" }]);
  });

  it.each(languages)("tells of a $language file declined for its size once, and scans the rest", async ({ files, source }) => {
    const fs = memoryScanFs({ ...files, [source]: "" });
    const notice = `Skipped large file (2000000 bytes): ${PROJECT_ROOT}/${source}`;
    const readFile = fs.readFile;
    fs.readFile = (path) => (path.endsWith(source) ? Promise.reject(new DeclinedFileError(notice)) : readFile(path));
    fs.notices = () => [notice];
    const result = await scanProject(fs, { projectPath: PROJECT_ROOT });
    expect(result.endpoints.map((endpoint) => [endpoint.method, endpoint.path, endpoint.warnings])).toEqual([["GET", "/a", []]]);
    expect(result.warnings).toEqual([{ message: notice, severity: "warning" }]);
  });

  it("passes on one of a scanner's per-file reports for each stage and percent", async () => {
    const files = Object.fromEntries(Array.from({ length: 300 }, (_, index) => [`src/f${index}.js`, ""]));
    const { progress } = await scan({ "package.json": manifest({ express: "4" }), ...files });
    const parsing = progress.filter((event) => event.stage === "parsing");
    expect(parsing.map((event) => event.percent)).toEqual([...new Set(parsing.map((event) => event.percent))]);
    expect(parsing.length).toBeGreaterThan(1);
    expect(parsing.length).toBeLessThanOrEqual(81);
  });

  it("reports eight frameworks at the stated percentages", async () => {
    const frameworks = Array.from({ length: 8 }, (_, index): FrameworkScanner => ({ id: `f${index}`, name: `F${index}`, languageId: "x", detect: () => true, scan: () => [] }));
    const registry = new LanguageRegistry();
    registry.registerLanguage({ id: "x", name: "X", detect: () => true, getFrameworkPlugins: () => frameworks });
    const progress: ScanProgress[] = [];
    await scanProject(memoryScanFs({}), { projectPath: PROJECT_ROOT, onProgress: (event) => progress.push(event) }, registry);
    expect(progress.filter((event) => event.stage === "extracting-routes").map((event) => event.percent)).toEqual([20, 28, 35, 43, 50, 58, 65, 73]);
  });
});
