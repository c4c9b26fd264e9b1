// @vitest-environment node
/// <reference types="node" />
// NestJS and Fastify sample apps built from their npm packages are the
// oracles: each app runs in a child process (never in the scanner), which
// lists its routes from Nest's start-up log and Fastify's onRoute hook, and
// the scan of the app's sources must find them.
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync, symlinkSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import ts from "typescript";
import { afterAll, describe, expect, it } from "vitest";
import { diskScanFs } from "../core/testing";
import { scanProject } from "../scan";

const NODE_MODULES = join(import.meta.dirname, "../../../node_modules");
const workspace = mkdtempSync(join(tmpdir(), "korvane-oracles-"));
afterAll(() => rmSync(workspace, { recursive: true, force: true }));

function writeApp(name: string, files: Record<string, string>): string {
  const root = join(workspace, name);
  for (const [path, text] of Object.entries(files)) {
    mkdirSync(dirname(join(root, path)), { recursive: true });
    writeFileSync(join(root, path), text);
  }
  symlinkSync(NODE_MODULES, join(root, "node_modules"));
  return root;
}

const normalise = (route: string) => route.replace(/^ALL /, "GET ").replace(/(.)\/$/, "$1");

async function scannedRoutes(root: string): Promise<string[]> {
  const result = await scanProject(diskScanFs(), { projectPath: root });
  return result.endpoints.map((endpoint) => normalise(`${endpoint.method} ${endpoint.path}`)).sort();
}

const nestSources: Record<string, string> = {
  "src/app.module.ts": `import { Module } from "@nestjs/common";
import { AppController } from "./app.controller.js";
import { UsersModule } from "./users/users.module.js";

@Module({ imports: [UsersModule], controllers: [AppController] })
export class AppModule {}
`,
  "src/app.controller.ts": `import { Controller, Get } from "@nestjs/common";

@Controller()
export class AppController {
  @Get()
  hello() {
    return "hello";
  }

  @Get("health")
  health() {
    return { ok: true };
  }
}
`,
  "src/users/users.module.ts": `import { Module } from "@nestjs/common";
import { UsersController } from "./users.controller.js";
import { ItemsController } from "./items.controller.js";

@Module({ controllers: [UsersController, ItemsController] })
export class UsersModule {}
`,
  "src/users/auth.guard.ts": `import { CanActivate, Injectable } from "@nestjs/common";

@Injectable()
export class AuthGuard implements CanActivate {
  canActivate() {
    return true;
  }
}
`,
  "src/users/create-user.dto.ts": `export class CreateUserDto {
  email: string;
  name: string;
  age: number;
}
`,
  "src/users/users.controller.ts": `import { All, Body, Controller, Delete, Get, Param, Patch, Post, Put, UseGuards } from "@nestjs/common";
import { AuthGuard } from "./auth.guard.js";
import { CreateUserDto } from "./create-user.dto.js";

@Controller("users")
export class UsersController {
  @Get()
  findAll() {
    return [];
  }

  @Get(":id")
  findOne(@Param("id") id: string) {
    return { id };
  }

  @Post()
  create(@Body() dto: CreateUserDto) {
    return dto;
  }

  @Put(":id")
  update(@Param("id") id: string, @Body() dto: CreateUserDto) {
    return { id, ...dto };
  }

  @Delete(":id")
  remove(@Param("id") id: string) {
    return { id };
  }

  @UseGuards(AuthGuard)
  @Patch(":id/role")
  setRole(@Param("id") id: string) {
    return { id };
  }

  @All("ping")
  ping() {
    return "pong";
  }
}
`,
  "src/users/items.controller.ts": `import { Controller, Get, Post } from "@nestjs/common";

@Controller("/users/:userId/items/")
export class ItemsController {
  @Get()
  list() {
    return [];
  }

  @Get("/:itemId")
  one() {
    return {};
  }

  @Post("login")
  login() {
    return {};
  }
}
`,
};

const NEST_ORACLE = `import "reflect-metadata";
import { NestFactory } from "@nestjs/core";
import { AppModule } from "./dist/app.module.js";

const routes = [];
const quiet = () => {};
const logger = {
  log(message) {
    const mapped = /^Mapped \\{([^,]*), ([A-Z]+)\\} route$/.exec(String(message));
    if (mapped) routes.push(mapped[2] + " " + mapped[1]);
  },
  error: quiet, warn: quiet, debug: quiet, verbose: quiet, fatal: quiet,
};
const app = await NestFactory.create(AppModule, { logger });
await app.init();
await app.close();
process.stdout.write(JSON.stringify(routes));
`;

// Paths shaped at start-up: a global prefix with exclusions, URI versions,
// RouterModule paths, and paths kept in a constants file.
const nestStartUpSources: Record<string, string> = {
  "src/main.ts": `import { RequestMethod, VersioningType } from "@nestjs/common";
import { NestFactory } from "@nestjs/core";
import { AppModule } from "./app.module.js";

async function bootstrap() {
  const app = await NestFactory.create(AppModule, { logger: false });
  app.setGlobalPrefix("api", { exclude: ["health", { path: "ping", method: RequestMethod.GET }] });
  app.enableVersioning({ type: VersioningType.URI, defaultVersion: "1" });
  await app.init();
  await app.close();
}

export const started = bootstrap();
`,
  "src/routes.ts": `export const ROUTES = { users: { root: "users", one: ":id" }, reports: "reports" };
`,
  "src/app.module.ts": `import { Module } from "@nestjs/common";
import { RouterModule } from "@nestjs/core";
import { AdminModule, ReportsModule } from "./admin.js";
import { HealthController, UsersController } from "./controllers.js";
import { ROUTES } from "./routes.js";

@Module({
  imports: [AdminModule, ReportsModule, RouterModule.register([{ path: "admin", module: AdminModule, children: [{ path: ROUTES.reports, module: ReportsModule }] }])],
  controllers: [UsersController, HealthController],
})
export class AppModule {}
`,
  "src/controllers.ts": `import { Body, Controller, Delete, Get, Post, Version, VERSION_NEUTRAL } from "@nestjs/common";
import { ROUTES } from "./routes.js";

@Controller(ROUTES.users.root)
export class UsersController {
  @Get()
  list() {
    return [];
  }

  @Post()
  create(@Body("user") user: unknown) {
    return user;
  }

  @Version("2")
  @Delete(ROUTES.users.one)
  remove() {
    return null;
  }

  @Get("first") @Get("second")
  first() {
    return "first";
  }
}

@Controller({ version: VERSION_NEUTRAL })
export class HealthController {
  @Get("health")
  health() {
    return { ok: true };
  }

  @Get("ping")
  ping() {
    return "pong";
  }

  @Post("ping")
  pingBack() {
    return "pong";
  }
}
`,
  "src/admin.ts": `import { Controller, Get, Module } from "@nestjs/common";

@Controller("settings")
export class SettingsController {
  @Get()
  read() {
    return {};
  }
}

@Controller({ path: ["daily", "weekly"], version: ["1", "2"] })
export class ReportsController {
  @Get()
  read() {
    return [];
  }
}

@Module({ controllers: [SettingsController] })
export class AdminModule {}

@Module({ controllers: [ReportsController] })
export class ReportsModule {}
`,
};

// Records each path the application hands its HTTP adapter while it starts.
const NEST_START_UP_ORACLE = `import "reflect-metadata";
import { AbstractHttpAdapter } from "@nestjs/core";

const routes = [];
for (const method of ["get", "post", "put", "delete", "patch", "all", "options", "head"]) {
  const original = AbstractHttpAdapter.prototype[method];
  AbstractHttpAdapter.prototype[method] = function (...args) {
    if (typeof args[0] === "string") routes.push(method.toUpperCase() + " " + args[0]);
    return original.apply(this, args);
  };
}
const { started } = await import("./dist/main.js");
await started;
process.stdout.write(JSON.stringify(routes));
`;

function buildNestApp(name: string, sources: Record<string, string>, oracle: string): string {
  const dist: Record<string, string> = {};
  for (const [path, source] of Object.entries(sources)) {
    const output = ts.transpileModule(source, {
      compilerOptions: { module: ts.ModuleKind.ES2022, target: ts.ScriptTarget.ES2022, experimentalDecorators: true, emitDecoratorMetadata: true, useDefineForClassFields: false },
    });
    dist[path.replace(/^src\//, "dist/").replace(/\.ts$/, ".js")] = output.outputText;
  }
  return writeApp(name, {
    ...sources,
    ...dist,
    "oracle.mjs": oracle,
    "package.json": JSON.stringify({ type: "module", dependencies: { "@nestjs/common": "*", "@nestjs/core": "*", "@nestjs/platform-express": "*" } }),
  });
}

const fastifySources: Record<string, string> = {
  "package.json": JSON.stringify({ dependencies: { fastify: "*" } }),
  "app.js": `const fastify = require("fastify")({ exposeHeadRoutes: false });
const users = require("./routes/users");
const items = require("./routes/items");

fastify.register(users, { prefix: "/users" });
fastify.register(items, { prefix: "/v1/items" });

fastify.get("/health", async () => ({ ok: true }));
fastify.post("/auth/login", async (request) => ({ token: request.body.email }));
fastify.route({ method: "GET", url: "/status", handler: async () => "up" });

module.exports = fastify;
`,
  "routes/users.js": `module.exports = async function users(app) {
  app.get("/", async () => []);
  app.get("/:id", async (request) => ({ id: request.params.id }));
  app.post("/", { schema: { body: { type: "object" } } }, async (request) => {
    const { name, email } = request.body;
    return { name, email };
  });
  app.delete("/:id", async () => null);
};
`,
  "routes/items.js": `async function items(app) {
  app.put("/:itemId", async () => ({}));
  app.patch("/:itemId", async () => ({}));
}

module.exports = items;
`,
  "oracle.cjs": `const path = require.resolve("fastify");
require(path);
const real = require.cache[path].exports;
const routes = [];
const wrapped = function (options) {
  const app = real(options);
  app.addHook("onRoute", (route) => {
    for (const method of [].concat(route.method)) routes.push(method + " " + route.url);
  });
  return app;
};
Object.assign(wrapped, real);
wrapped.default = wrapped;
wrapped.fastify = wrapped;
require.cache[path].exports = wrapped;
const app = require("./app.js");
app.ready().then(async () => {
  await app.close();
  process.stdout.write(JSON.stringify(routes));
});
`,
};

function oracleRoutes(root: string, script: string): string[] {
  const output = execFileSync(process.execPath, [script], { cwd: root, encoding: "utf8", timeout: 60_000 });
  return (JSON.parse(output) as string[]).map(normalise).sort();
}

describe("a NestJS sample app", () => {
  it("has every route of its start-up log found by the scan", async () => {
    const root = buildNestApp("nest", nestSources, NEST_ORACLE);
    const oracle = oracleRoutes(root, "oracle.mjs");
    expect(oracle).toHaveLength(12);
    expect(await scannedRoutes(root)).toEqual(oracle);
  }, 60_000);
});

describe("a NestJS app whose start-up shapes its paths", () => {
  it("has every path its HTTP adapter is given found by the scan", async () => {
    const root = buildNestApp("nest-start-up", nestStartUpSources, NEST_START_UP_ORACLE);
    const oracle = oracleRoutes(root, "oracle.mjs");
    expect(oracle).toHaveLength(12);
    expect(await scannedRoutes(root)).toEqual(oracle);
  }, 60_000);
});

describe("a Fastify sample app", () => {
  it("has every route of its onRoute hook found by the scan, the one declared with route() included", async () => {
    const root = writeApp("fastify", fastifySources);
    const oracle = oracleRoutes(root, "oracle.cjs");
    expect(oracle).toHaveLength(9);
    expect(await scannedRoutes(root)).toEqual(oracle);
  }, 60_000);
});
