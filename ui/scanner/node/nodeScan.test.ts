// @vitest-environment node
import { describe, expect, it } from "vitest";
import type { ScanContext, ScanProgress, ScannedEndpoint } from "../core";
import { memoryScanFs, PROJECT_ROOT } from "../core/testing";
import { SAMPLE_EMAIL } from "./analysis";
import { bunFileFilter } from "./frameworks";
import { endpointFolder, endpointNameFromPath, scanNodeProject } from "./nodeScan";

function context(files: Record<string, string>, progress: ScanProgress[] = []): ScanContext {
  const packageJson = files["package.json"] ? (JSON.parse(files["package.json"]) as Record<string, unknown>) : undefined;
  return { projectPath: PROJECT_ROOT, fs: memoryScanFs(files), packageJson, options: { projectPath: PROJECT_ROOT }, onProgress: (event) => progress.push(event) };
}

const scan = (files: Record<string, string>, filter?: (text: string) => boolean) => scanNodeProject(context(files), "express", filter);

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

// Routes are calls on an application or router the scan knows.
const EXPRESS = 'const express = require("express");\nconst app = express();\nconst router = express.Router();\n';

describe("route calls", () => {
  it.each<{ name: string; files: Record<string, string>; expected: string[] }>([
    { name: "a health route in src/app.ts", files: { "src/app.ts": `${EXPRESS}app.get('/health', handler)` }, expected: ["GET /health"] },
    { name: "all is listed as GET and a later GET of the same path is a repeat", files: { "src/app.ts": `${EXPRESS}app.all('/ping', h); app.get('/ping', h2);` }, expected: ["GET /ping"] },
    { name: "query stays QUERY", files: { "src/app.ts": `${EXPRESS}app.use(router); router.query('/search', h)` }, expected: ["QUERY /search"] },
    { name: "a path from a constant or a template of constants", files: { "src/app.ts": `${EXPRESS}const base = '/users'; const p = base + '/me'; app.get(p, h); app.get(\`\${base}/:id\`, h)` }, expected: ["GET /users/me", "GET /users/:id"] },
    { name: "a path computed at run time is no route", files: { "src/app.ts": `${EXPRESS}app.get(\`/users/\${req.id}\`, h); app.get(process.env.PATH, h)` }, expected: [] },
    { name: "a route call's chain adds each route", files: { "src/app.ts": `${EXPRESS}app.get('/a', h).post('/b', h2)` }, expected: ["GET /a", "POST /b"] },
    { name: "route() chains give every method", files: { "src/app.ts": `${EXPRESS}app.route('/x').get(h).post(h2).delete(h3)` }, expected: ["GET /x", "POST /x", "DELETE /x"] },
    {
      name: "calls on anything but a router are no routes",
      files: { "src/app.ts": `${EXPRESS}axios.get('https://api.example.com/users', h); cache.get('user'); config.get('server.port'); new Map().get('admin'); app.get('env'); get('/x', h)` },
      expected: [],
    },
    { name: "names read from source stay data", files: { "src/app.ts": `${EXPRESS}app.get('/__proto__', h); app.post('/constructor', h)` }, expected: ["GET /__proto__", "POST /constructor"] },
    {
      name: "a router kept on an instance by its class",
      files: {
        "src/server.ts": "import Router from 'koa-router';\nexport class Api { router = new Router({ prefix: '/api' }); constructor() { this.routes(); } routes() { const { router } = this; router.get('/ping', h); } }\nexport default new Api().router;",
      },
      expected: ["GET /api/ping"],
    },
    {
      name: "koa-router's del, named routes and prefix()",
      files: { "src/app.ts": "const Router = require('@koa/router');\nconst r = new Router();\nr.prefix('/v2');\nr.del('/items/:id', h);\nr.get('item', '/items/:id', h);" },
      expected: ["DELETE /v2/items/:id", "GET /v2/items/:id"],
    },
    {
      name: "fastify.route with a method list",
      files: { "app.js": "const app = require('fastify')();\napp.route({ method: ['GET', 'HEAD'], url: '/status', handler: async () => 'up' });" },
      expected: ["GET /status", "HEAD /status"],
    },
  ])("$name", async ({ files, expected }) => {
    expect(routes(await scan(files))).toEqual(expected);
  });

  it("gives POST 201 and the line the call starts on", async () => {
    const [endpoint] = await scan({ "src/app.ts": `${EXPRESS}${"\n".repeat(8)}router.post(\n  '/items',\n  h,\n)` });
    expect(endpoint.responses).toEqual([{ statusCode: 201 }]);
    expect(endpoint.lineNumber).toBe(12);
  });

  it("keeps the endpoint of the higher-scored file when two files declare the same route", async () => {
    const endpoints = await scan({ "lib/a.ts": `${EXPRESS}app.get('/same', a)`, "src/routes/b.ts": `${EXPRESS}app.get('/same', b)` });
    expect(endpoints.map((endpoint) => endpoint.sourceFile)).toEqual(["src/routes/b.ts"]);
  });

  it("parses TypeScript and decorators in a .js file, recovers from errors and skips a file it gives up on", async () => {
    const endpoints = await scan({
      "src/typed.js": `${EXPRESS}@dec class A {}\nconst n: number = 1; app.get('/typed', h)`,
      "src/twice.js": `${EXPRESS}let a = 1; let a = 2; app.get('/recovered', h)`,
      "src/broken.js": `${EXPRESS}app.get('/broken', h); function (`,
    });
    expect(routes(endpoints).sort()).toEqual(["GET /recovered", "GET /typed"]);
  });

  it("filters files by text for Bun, while they still take part in mount resolution", async () => {
    const files = {
      "src/index.ts": `${EXPRESS}import users from './users'; app.use('/api', users); Bun.serve({ fetch(req) {} }); app.get('/root', h)`,
      "src/users.ts": "const router = require('express').Router(); router.get('/list', h); export default router;",
    };
    expect(routes(await scan(files, bunFileFilter))).toEqual(["GET /root"]);
    expect(routes(await scan({ ...files, "src/users.ts": `// fetch(\n${files["src/users.ts"]}` }, bunFileFilter)).sort()).toEqual(["GET /api/list", "GET /root"]);
  });

  it("reads no route from tests", async () => {
    const route = `${EXPRESS}app.get('/from-a-test', h)`;
    const endpoints = await scan({ "src/users.test.ts": route, "src/users.spec.js": route, "src/__tests__/a.ts": route, "test/app.js": route, "tests/app.js": route, "src/app.ts": `${EXPRESS}app.get('/kept', h)` });
    expect(routes(endpoints)).toEqual(["GET /kept"]);
  });
});

describe("prefixes applied away from the route", () => {
  const users = "const { Router } = require('express');\nconst router = Router();\nrouter.get('/', list);\nrouter.get('/:id', one);\nmodule.exports = router;";

  it.each<{ name: string; files: Record<string, string>; expected: string[] }>([
    {
      name: "a routes index that mounts its routers, mounted with an inline require",
      files: {
        "src/app.js": "const app = require('express')();\napp.use('/api', require('./routes'));",
        "src/routes/index.js": "const router = require('express').Router();\nrouter.use('/users', require('./users'));\nmodule.exports = router;",
        "src/routes/users.js": users,
      },
      expected: ["GET /api/users/", "GET /api/users/:id"],
    },
    {
      name: "mounts made in a loop over an array literal",
      files: {
        "src/app.ts": "import express from 'express';\nimport users from './users';\nimport posts from './posts';\nconst app = express();\nconst routes = [{ path: '/users', route: users }, { path: '/posts', route: posts }];\nroutes.forEach(({ path, route }) => app.use(`/v1${path}`, route));\nfor (const { path, route } of routes) app.use('/v2' + path, route);",
        "src/users.ts": "import { Router } from 'express';\nconst r = Router();\nr.get('/', h);\nexport default r;",
        "src/posts.ts": "import { Router } from 'express';\nconst r = Router();\nr.post('/', h);\nexport default r;",
      },
      expected: ["GET /v1/users/", "GET /v2/users/", "POST /v1/posts/", "POST /v2/posts/"],
    },
    {
      name: "a router passed to a setup function in another file, under a prefix from a config object",
      files: {
        "src/app.ts": "import express from 'express';\nimport setup from './routes/auth';\nimport config from './config';\nconst app = express();\nconst api = express.Router();\nsetup(api);\napp.use(config.api.prefix, api);",
        "src/config/index.ts": "export default { api: { prefix: process.env.API_PREFIX || '/api' } };",
        "src/routes/auth.ts": "import { Router } from 'express';\nconst route = Router();\nexport default (app: Router) => { app.use('/auth', route); route.post('/login', h); };",
      },
      expected: ["POST /api/auth/login"],
    },
    {
      name: "an import through a tsconfig paths alias and a compiled-name import",
      files: {
        "tsconfig.json": '{ // settings\n "compilerOptions": { "baseUrl": ".", "paths": { "@routes/*": ["src/http/routes/*"] }, }, }',
        "src/main.ts": "import express from 'express';\nimport users from '@routes/users';\nimport posts from './posts.js';\nconst app = express();\napp.use('/users', users);\napp.use('/posts', posts);",
        "src/http/routes/users.ts": "import { Router } from 'express';\nexport default Router().get('/:id', h);",
        "src/posts.ts": "import { Router } from 'express';\nconst r = Router();\nr.get('/:id', h);\nexport default r;",
      },
      expected: ["GET /posts/:id", "GET /users/:id"],
    },
    {
      name: "koa routers nested with routes() and a prefix given when made",
      files: {
        "src/server.ts": "import Koa from 'koa';\nimport Router from '@koa/router';\nimport v1 from './v1';\nconst app = new Koa();\nconst router = new Router();\nrouter.use('/api', v1.routes());\napp.use(router.routes()).use(router.allowedMethods());",
        "src/v1/index.ts": "import Router from '@koa/router';\nconst v1 = new Router({ prefix: '/v1' });\nv1.get('/ping', h);\nexport default v1;",
      },
      expected: ["GET /api/v1/ping"],
    },
    {
      name: "fastify plug-ins registered with a prefix, nested, and one wrapped by fastify-plugin",
      files: {
        "app.js": "const fastify = require('fastify')();\nconst fp = require('fastify-plugin');\nfastify.register(require('./users'), { prefix: '/users' });\nfastify.register(fp(async (app) => { app.get('/health', h); }), { prefix: '/ignored' });",
        "users.js": "module.exports = async function (app) { app.get('/:id', h); app.register(async (inner) => { inner.get('/', h); }, { prefix: '/:id/posts' }); };",
      },
      expected: ["GET /health", "GET /users/:id", "GET /users/:id/posts/"],
    },
    {
      name: "@fastify/autoload's folders as prefixes, their index files, and the plug-in a manifest starts",
      files: {
        "package.json": JSON.stringify({ main: "app.js", dependencies: { fastify: "4", "@fastify/autoload": "5" } }),
        "app.js": "const AutoLoad = require('@fastify/autoload');\nconst path = require('path');\nmodule.exports = async function (fastify, opts) { fastify.register(AutoLoad, { dir: path.join(__dirname, 'routes'), options: { ...opts } }); };",
        "routes/root.js": "module.exports = async (fastify) => { fastify.get('/', h); };",
        "routes/users/index.js": "module.exports = async (fastify) => { fastify.get('/', h); };",
        "routes/users/helper.js": "module.exports = async (fastify) => { fastify.get('/not-loaded', h); };",
        "routes/users/_id/index.js": "module.exports = async (fastify) => { fastify.get('/posts', h); };",
        "routes/autohooks.js": "module.exports = async (fastify) => { fastify.get('/hook', h); };",
      },
      expected: ["GET /", "GET /users/", "GET /users/:id/posts"],
    },
    {
      name: "a router mounted twice is served under both paths",
      files: { "src/app.js": `${EXPRESS}const shared = express.Router();\nshared.get('/x', h);\napp.use('/a', shared);\napp.use('/b', shared);` },
      expected: ["GET /a/x", "GET /b/x"],
    },
  ])("$name", async ({ files, expected }) => {
    expect(routes(await scan(files)).sort()).toEqual([...expected].sort());
  });

  it("warns on the endpoint when a prefix is computed at run time, and when a router's mount is not found", async () => {
    const endpoints = await scan({
      "src/app.js": `${EXPRESS}const api = express.Router();\napi.get('/users', h);\napp.use(settings.prefix(), api);\nconst loose = express.Router();\nloose.get('/loose', h);`,
    });
    expect(endpoints.map((endpoint) => [`${endpoint.method} ${endpoint.path}`, endpoint.warnings])).toEqual([
      ["GET /users", ["The mount path settings.prefix() is computed at run time; the path shown lacks it."]],
      ["GET /loose", ["Where this router is mounted was not found; its paths may lack a prefix."]],
    ]);
  });

  it("only parses, never runs a file: a route file that would throw or loop is read all the same", async () => {
    const endpoints = await scan({
      "src/app.js": `${EXPRESS}throw new Error('not run');\nwhile (true) {}\nfunction again() { again(); }\nagain();\napp.get('/read', h);`,
    });
    expect(routes(endpoints)).toEqual(["GET /read"]);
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
