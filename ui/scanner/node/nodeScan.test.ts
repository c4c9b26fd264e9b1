// @vitest-environment node
import { describe, expect, it } from "vitest";
import type { ScanContext, ScanProgress, ScannedEndpoint } from "../core";
import { memoryScanFs, PROJECT_ROOT } from "../core/testing";
import { SAMPLE_EMAIL } from "./analysis";
import { bunFileFilter } from "./frameworks";
import type { NodeScanOptions } from "./nodeScan";
import { endpointFolder, endpointNameFromPath, scanNodeProject } from "./nodeScan";

function context(files: Record<string, string>, progress: ScanProgress[] = []): ScanContext {
  return { projectPath: PROJECT_ROOT, fs: memoryScanFs(files), options: { projectPath: PROJECT_ROOT }, onProgress: (event) => progress.push(event) };
}

const scan = (files: Record<string, string>, options: NodeScanOptions = {}, filter?: (text: string) => boolean) =>
  scanNodeProject(context(files), "express", options, filter);

const routes = (endpoints: ScannedEndpoint[]) => endpoints.map((endpoint) => `${endpoint.method} ${endpoint.path}`);

describe("the worked Express example", () => {
  const files = {
    "src/app.ts": `import express from "express";
import usersRouter from "./routes/users.routes";
const app = express();
app.use('/api/users', usersRouter);`,
    "src/schemas/user.ts": `import { z } from "zod";
export const createUserSchema = z.object({ email: z.string().email(), name: z.string() });`,
    "src/routes/users.routes.ts": `import { Router } from "express";
import { createUserSchema } from "../schemas/user";
const router = Router();
function authenticate(req, res, next) { next(); }
function validate(schema) { return (req, res, next) => next(); }
function listUsers(req, res) { res.json([]); }
function getUser(req, res) { res.json({}); }
function createUser(req, res) { res.status(201).end(); }
router.get('/', listUsers);
router.get('/:id', authenticate, getUser);
router.post('/', authenticate, validate(createUserSchema), createUser);
export default router;`,
  };

  it("finds the three routes under the mount prefix with their middleware, auth and body", async () => {
    const endpoints = await scan(files);
    const summary = endpoints.map(({ id, lineNumber, ...rest }) => rest);
    expect(endpoints.every((endpoint) => /^[0-9a-f-]{36}$/.test(endpoint.id))).toBe(true);
    expect(summary).toEqual([
      {
        name: "Users", method: "GET", path: "/api/users/", description: "Scanned from src/routes/users.routes.ts", tags: ["express", "Users"], folder: ["Users"],
        headers: [], queryParameters: [], pathParameters: [], responses: [{ statusCode: 200 }], middleware: [{ name: "listUsers", type: "other" }],
        sourceFile: "src/routes/users.routes.ts", handler: "listUsers", framework: "express", warnings: [],
      },
      {
        name: "Id", method: "GET", path: "/api/users/:id", description: "Scanned from src/routes/users.routes.ts", tags: ["express", "Users"], folder: ["Users"],
        headers: [], queryParameters: [], pathParameters: [{ name: "id", in: "path", required: true, example: "1" }], responses: [{ statusCode: 200 }],
        middleware: [{ name: "authenticate", type: "auth" }, { name: "getUser", type: "other" }],
        authentication: { type: "custom", required: true, middleware: ["authenticate"] },
        sourceFile: "src/routes/users.routes.ts", handler: "getUser", framework: "express", warnings: [],
      },
      {
        name: "Users", method: "POST", path: "/api/users/", description: "Scanned from src/routes/users.routes.ts", tags: ["express", "Users"], folder: ["Users"],
        headers: [], queryParameters: [], pathParameters: [], responses: [{ statusCode: 201 }],
        middleware: [{ name: "authenticate", type: "auth" }, { name: "validate", type: "validation" }, { name: "createUser", type: "other" }],
        authentication: { type: "custom", required: true, middleware: ["authenticate"] },
        requestBody: { contentType: "application/json", schema: { email: SAMPLE_EMAIL, name: "" }, example: JSON.stringify({ email: SAMPLE_EMAIL, name: "" }, null, 2) },
        sourceFile: "src/routes/users.routes.ts", handler: "createUser", framework: "express", warnings: [],
      },
    ]);
  });
});

describe("route calls", () => {
  it.each([
    { name: "a health route in src/app.ts", files: { "src/app.ts": "app.get('/health', handler)" }, expected: ["GET /health"] },
    { name: "all is listed as GET and a later GET of the same path is a repeat", files: { "src/app.ts": "app.all('/ping', h); app.get('/ping', h2);" }, expected: ["GET /ping"] },
    { name: "query stays QUERY", files: { "src/app.ts": "router.query('/search', h)" }, expected: ["QUERY /search"] },
    { name: "a template that begins with text keeps that text", files: { "src/app.ts": "app.get(`/users/${id}`, h)" }, expected: ["GET /users/"] },
    { name: "a path held in a variable is no route", files: { "src/app.ts": "const p = '/x'; app.get(p, h)" }, expected: [] },
    { name: "a chain after a route call is not a route", files: { "src/app.ts": "app.get('/a', h).post('/b', h2)" }, expected: ["GET /a"] },
    { name: "route() chains give the first method only", files: { "src/app.ts": "app.route('/x').get(h).post(h2)" }, expected: ["GET /x"] },
    { name: "client calls count as routes, whatever the object", files: { "src/app.ts": "axios.get('/api/users'); cache.get('user')" }, expected: ["GET /api/users", "GET /user"] },
    { name: "a method on a member access or a new expression is no route", files: { "src/app.ts": "this.app.get('/x', h); new Hono().get('/x', h)" }, expected: [] },
    { name: "a bare call is no route without allowBareCalls", files: { "src/app.ts": "get('/x', h); post('/y', h)" }, expected: [] },
    { name: "names read from source stay data", files: { "src/app.ts": "__proto__.get('/a', h); constructor.post('/__proto__', h)" }, expected: ["GET /a", "POST /__proto__"] },
  ])("$name", async ({ files, expected }) => {
    expect(routes(await scan(files))).toEqual(expected);
  });

  it("takes bare calls as routes on hono when asked, with hono's prefixes", async () => {
    const endpoints = await scan({ "src/app.ts": "const hono = Router('/v1'); get('/x', h)" }, { allowBareCalls: true });
    expect(routes(endpoints)).toEqual(["GET /v1/x"]);
  });

  it("gives POST 201 and the line the call starts on", async () => {
    const [endpoint] = await scan({ "src/app.ts": "\n".repeat(11) + "router.post(\n  '/items',\n  h,\n)" });
    expect(endpoint.responses).toEqual([{ statusCode: 201 }]);
    expect(endpoint.lineNumber).toBe(12);
  });

  it("keeps the endpoint of the higher-scored file when two files declare the same route", async () => {
    const endpoints = await scan({ "lib/a.ts": "app.get('/same', a)", "src/routes/b.ts": "app.get('/same', b)" });
    expect(endpoints.map((endpoint) => endpoint.sourceFile)).toEqual(["src/routes/b.ts"]);
  });

  it("parses TypeScript and decorators in a .js file, recovers from errors and skips a file it gives up on", async () => {
    const endpoints = await scan({
      "src/typed.js": "@dec class A {}\nconst n: number = 1; app.get('/typed', h)",
      "src/twice.js": "let a = 1; let a = 2; app.get('/recovered', h)",
      "src/broken.js": "app.get('/broken', h); function (",
    });
    expect(routes(endpoints).sort()).toEqual(["GET /recovered", "GET /typed"]);
  });

  it("filters files by text for Bun, while they still take part in mount resolution", async () => {
    const files = {
      "src/index.ts": "import users from './users'; app.use('/api', users); Bun.serve({ fetch(req) {} }); app.get('/root', h)",
      "src/users.ts": "router.get('/list', h)",
    };
    expect(routes(await scan(files, {}, bunFileFilter))).toEqual(["GET /root"]);
    expect(routes(await scan({ ...files, "src/users.ts": "// fetch(\nrouter.get('/list', h)" }, {}, bunFileFilter)).sort()).toEqual(["GET /api/list", "GET /root"]);
  });
});

describe("progress", () => {
  it("reports one parsing event per listed file, and nothing more", async () => {
    const progress: ScanProgress[] = [];
    await scanNodeProject(context({ "a.ts": "", "b.ts": "(", "c.txt": "", "d.ts": "" }, progress), "express");
    expect(progress.map((event) => [event.stage, event.percent, event.filesProcessed, event.totalFiles])).toEqual([
      ["parsing", 27, 1, 3],
      ["parsing", 53, 2, 3],
      ["parsing", 80, 3, 3],
    ]);
  });

  it("reports a project without script files", async () => {
    const progress: ScanProgress[] = [];
    expect(await scanNodeProject(context({ "README.md": "" }, progress), "express")).toEqual([]);
    expect(progress).toEqual([{ stage: "discovering-files", message: "No source files found in project", percent: 90, routesFound: 0 }]);
  });
});

describe("folders and names", () => {
  it.each([
    ["src/app.ts", "/health", ["Health"]],
    ["src/routes/users.ts", "/api/users", ["Api"]],
    ["src/routes/users.routes.ts", "/api/users", ["Users"]],
    ["src/modules/users/users.controller.ts", "/users", ["Modules", "Users", "Users"]],
    ["src/users/users.ts", "/x", ["X"]],
    ["index.ts", "/:id", []],
  ])("%s with the route %s files under %j", (file, path, folder) => {
    expect(endpointFolder(file, path)).toEqual(folder);
  });

  it.each([
    ["/users/:id", "Id"],
    ["/", "Root"],
    ["/auth/forgot-password", "Forgot Password"],
    ["/users/:user_id", "User Id"],
    ["/files/[slug]", "Slug"],
  ])("names %s %s", (path, name) => {
    expect(endpointNameFromPath(path)).toBe(name);
  });
});
