import { hasPackage, readPackageJson } from "../core";
import type { FrameworkScanner, ScanContext, ScanLanguage } from "../core";
import { scanNestProject } from "./nest";
import { scanNextProject } from "./next";
import type { FileFilter } from "./nodeScan";
import { scanNodeProject } from "./nodeScan";

const names = (context: ScanContext, packages: readonly string[]) => packages.some((name) => hasPackage(context.packageJson, name));

function callShapedScanner(id: string, name: string, packages: readonly string[], filter?: FileFilter): FrameworkScanner {
  return {
    id,
    name,
    languageId: "node",
    detect: (context) => names(context, packages),
    scan: (context) => scanNodeProject(context, id, filter),
  };
}

export const bunFileFilter: FileFilter = (text) => text.includes("Bun.serve") || text.includes("fetch(");

export const expressScanner = callShapedScanner("express", "Express", ["express"]);
export const fastifyScanner = callShapedScanner("fastify", "Fastify", ["fastify"]);
export const nestjsScanner: FrameworkScanner = {
  id: "nestjs",
  name: "NestJS",
  languageId: "node",
  detect: (context) => names(context, ["@nestjs/core", "@nestjs/common"]),
  scan: scanNestProject,
};
export const honoScanner = callShapedScanner("hono", "Hono", ["hono"]);
export const elysiaScanner = callShapedScanner("elysia", "Elysia", ["elysia"]);
export const koaScanner = callShapedScanner("koa", "Koa", ["koa"]);
export const nextjsScanner: FrameworkScanner = {
  id: "nextjs",
  name: "Next.js API Routes",
  languageId: "node",
  detect: (context) => names(context, ["next"]),
  scan: scanNextProject,
};
export const bunScanner = callShapedScanner("bun", "Bun Server", ["bun", "bun-types"], bunFileFilter);
export const nitroScanner: FrameworkScanner = {
  id: "nitro",
  name: "Nitro",
  languageId: "node",
  detect: (context) => names(context, ["nitropack", "nitro"]),
  scan: (context) => nextjsScanner.scan(context),
};

export const nodeFrameworkScanners: readonly FrameworkScanner[] = [
  expressScanner, fastifyScanner, nestjsScanner, honoScanner, elysiaScanner, koaScanner, nextjsScanner, bunScanner, nitroScanner,
];

export const nodeLanguage: ScanLanguage = {
  id: "node",
  name: "Node.js",
  detect: async (context) => (context.packageJson ?? (await readPackageJson(context.fs, context.projectPath))) !== undefined,
  getFrameworkPlugins: () => [...nodeFrameworkScanners],
};
