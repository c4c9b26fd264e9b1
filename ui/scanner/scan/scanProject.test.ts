// @vitest-environment node
import { describe, expect, it } from "vitest";
import type { FrameworkScanner, ScanProgress, ScannedEndpoint } from "../core";
import { LanguageRegistry } from "../core";
import { memoryScanFs, PROJECT_ROOT } from "../core/testing";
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
    const files = { "package.json": manifest({ express: "4", koa: "2" }), "src/app.ts": "app.get('/a', h)" };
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
    const { result } = await scan({ "package.json": manifest({ next: "14", nitropack: "2" }), "pages/api/a.ts": "export function GET() {}" });
    expect(result.frameworks).toEqual(["nextjs", "nitro"]);
    expect(result.endpoints.map((endpoint) => `${endpoint.framework} ${endpoint.method} ${endpoint.path}`)).toEqual(["nextjs GET /a"]);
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

  it("reports eight frameworks at the stated percentages", async () => {
    const frameworks = Array.from({ length: 8 }, (_, index): FrameworkScanner => ({ id: `f${index}`, name: `F${index}`, languageId: "x", detect: () => true, scan: () => [] }));
    const registry = new LanguageRegistry();
    registry.registerLanguage({ id: "x", name: "X", detect: () => true, getFrameworkPlugins: () => frameworks });
    const progress: ScanProgress[] = [];
    await scanProject(memoryScanFs({}), { projectPath: PROJECT_ROOT, onProgress: (event) => progress.push(event) }, registry);
    expect(progress.filter((event) => event.stage === "extracting-routes").map((event) => event.percent)).toEqual([20, 28, 35, 43, 50, 58, 65, 73]);
  });
});
