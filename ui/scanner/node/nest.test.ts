// @vitest-environment node
import { describe, expect, it } from "vitest";
import type { ScannedEndpoint } from "../core";
import { memoryScanFs, PROJECT_ROOT } from "../core/testing";
import { SAMPLE_EMAIL } from "./analysis";
import { displayName, joinNestPath, scanNestProject } from "./nest";

const scan = (files: Record<string, string>) => scanNestProject({ projectPath: PROJECT_ROOT, fs: memoryScanFs(files), options: { projectPath: PROJECT_ROOT } });
const routes = (endpoints: ScannedEndpoint[]) => endpoints.map((endpoint) => `${endpoint.method} ${endpoint.path}`);

describe("NestJS controllers", () => {
  it("gives one endpoint per route decorator with its class, handler, guard and path parameters", async () => {
    const [endpoint, ...rest] = await scan({
      "src/users/users.controller.ts": `import { Controller, Get, Post, UseGuards } from "@nestjs/common";
@Controller('users')
export class UsersController {
  @UseGuards(AuthGuard)
  @Get(':id')
  findUserById(@Param('id') id: string) {}

  @Get('both')
  both() {}

  @Post('both')
  both2() {}
}`,
    });
    const { id, ...fields } = endpoint;
    expect(fields).toEqual({
      name: "Find User By Id", method: "GET", path: "/users/:id", description: "NestJS UsersController.findUserById", tags: ["nestjs", "Users"], folder: ["Users"],
      headers: [], authentication: { type: "custom", required: true }, queryParameters: [], pathParameters: [{ name: "id", in: "path", required: true, example: "1" }],
      requestBody: undefined, responses: [{ statusCode: 200 }], middleware: [{ name: "UseGuards", type: "auth" }], sourceFile: "src/users/users.controller.ts",
      controller: "UsersController", handler: "findUserById", lineNumber: 4, framework: "nestjs", warnings: [],
    });
    expect(routes(rest)).toEqual(["GET /users/both", "POST /users/both"]);
  });

  it.each([
    { name: "a leading and trailing slash meet", files: "@Controller('/api/') class A { @Get('/items') a() {} }", routes: ["GET /api/items"] },
    { name: "a Get without argument", files: "@Controller('users') class A { @Get() a() {} }", routes: ["GET /users"] },
    { name: "neither path", files: "@Controller() class A { @Get() a() {} }", routes: ["GET /"] },
    { name: "All becomes GET", files: "@Controller() class A { @All('ping') a() {} }", routes: ["GET /ping"] },
    { name: "a class without Controller still yields", files: "class A { @Get('x') a() {} }", routes: ["GET /x"] },
    { name: "a property member yields, a private member does not", files: "@Controller('p') class A { @Get('prop') handler = () => {}; @Get('hidden') #secret() {} }", routes: ["GET /p/prop"] },
    { name: "the first Controller decorator written, applied last, wins", files: "@Controller('a') @Controller({ path: 'b' }) class A { @Get('x') a() {} }", routes: ["GET /a/x"] },
    { name: "the first route decorator written on a method wins", files: "@Controller('a') class A { @Get('x') @Post('y') a() {} }", routes: ["GET /a/x"] },
    { name: "a file without the markers yields nothing", files: "class A { @Post('x') a() {} }", routes: [] },
  ])("$name", async ({ files, routes: expected }) => {
    expect(routes(await scan({ "src/a.controller.ts": files }))).toEqual(expected);
  });

  it("reads no guard on the class", async () => {
    const [endpoint] = await scan({ "a.ts": "@UseGuards(G) @Controller('a') class A { @Get() a() {} }" });
    expect(endpoint.authentication).toBeUndefined();
    expect(endpoint.middleware).toEqual([]);
  });

  it("names handlers by their words", () => {
    expect(["findAll", "getUserById", "x"].map(displayName)).toEqual(["Find All", "Get User By Id", "X"]);
    expect(joinNestPath("users", ":id")).toBe("/users/:id");
  });
});

describe("NestJS request bodies", () => {
  const bodyOf = async (controller: string, extra: Record<string, string> = {}) => {
    const [endpoint] = await scan({ "src/app.controller.ts": `@Controller('x') class AppController {\n${controller}\n}`, ...extra });
    return endpoint.requestBody;
  };

  it.each<{ name: string; controller: string; extra?: Record<string, string>; body: unknown }>([
    {
      name: "a DTO class in another file, with validators before the type",
      controller: "@Post() create(@Body() dto: CreateUserDto) {}",
      extra: {
        "src/dto/user.dto.ts": `export class CreateUserDto {
  @IsOptional() @IsEmail() email: string;
  @IsInt() age;
  tags: string[];
  list: Array<string>;
  nested: { a: number; b: boolean };
  'quoted': any;
}`,
      },
      body: { contentType: "application/json", schema: { email: SAMPLE_EMAIL, age: 0, tags: [], list: "", nested: { a: 0, b: false }, quoted: "" } },
    },
    {
      name: "an interface and a qualified type name",
      controller: "@Post() create(@Body() dto: Dto.Input) {}",
      extra: { "src/types.ts": "interface Input { name: string; count: number }" },
      body: { contentType: "application/json", schema: { name: "", count: 0 } },
    },
    {
      name: "a type alias of an object type",
      controller: "@Put() update(@Body() dto: Patch) {}\n}\ntype Patch = { done: boolean };\nclass Unused {",
      body: { contentType: "application/json", schema: { done: false } },
    },
    {
      name: "a destructured Body parameter",
      controller: "@Patch() update(@Body() { title, ...others }) {}",
      body: { contentType: "application/json", schema: { title: "", others: {} } },
    },
    {
      name: "ApiBody keys, without opening properties",
      controller: "@ApiBody({ schema: { type: 'object', properties: { a: {} } } }) @Post() create(@Body() dto: Missing) {}",
      body: { contentType: "application/json", schema: { type: "", properties: "" } },
    },
    {
      name: "a FileInterceptor with a field name",
      controller: "@UseInterceptors(FileInterceptor('avatar')) @Post() upload() {}",
      body: { contentType: "multipart/form-data", schema: { avatar: "" } },
    },
    {
      name: "a FilesInterceptor without arguments",
      controller: "@UseInterceptors(Nest.FilesInterceptor()) @Post() upload() {}",
      body: { contentType: "multipart/form-data", schema: { file: "" } },
    },
    { name: "a handler named login", controller: "@Post('login') login() {}", body: { contentType: "application/json", schema: { email: SAMPLE_EMAIL, password: "" } } },
    { name: "a handler named forgotPassword", controller: "@Post() forgotPassword() {}", body: { contentType: "application/json", schema: { email: SAMPLE_EMAIL } } },
    { name: "a generic wrapper names no declared type", controller: "@Post() create(@Body() dto: Partial<Missing>) {}", body: undefined },
  ])("$name", async ({ controller, extra, body }) => {
    const found = await bodyOf(controller, extra);
    expect(found && { contentType: found.contentType, schema: found.schema }).toEqual(body);
    if (found) expect(found.example).toBe(JSON.stringify(found.schema, null, 2));
  });
});

describe("NestJS request bodies across files", () => {
  const bodyOf = async (files: Record<string, string>) => {
    const endpoints = await scan(files);
    return endpoints.map((endpoint) => endpoint.requestBody?.schema);
  };

  it("takes a DTO from the file its import names when two files declare that name", async () => {
    expect(
      await bodyOf({
        "tsconfig.json": `{ "compilerOptions": { "baseUrl": ".", "paths": { "@app/*": ["src/*"] } } } // with a comment`,
        "src/users/users.controller.ts": "import { CreateDto } from '@app/users/create.dto';\n@Controller('users') class UsersController { @Post() create(@Body() dto: CreateDto) {} }",
        "src/users/create.dto.ts": "export class CreateDto { name: string }",
        "src/items/create.dto.ts": "export class CreateDto { sku: number }",
      }),
    ).toEqual([{ name: "" }]);
  });

  it("follows an alias without path settings to the one file whose path ends that way, through a re-export", async () => {
    expect(
      await bodyOf({
        "src/modules/users/users.controller.ts": "import { CreateDto } from '@dtos/index';\n@Controller('users') class UsersController { @Post() create(@Body() dto: CreateDto) {} }",
        "src/modules/users/dtos/index.ts": "export * from './create.dto';",
        "src/modules/users/dtos/create.dto.ts": "export class CreateDto { email: string; age: number }",
        "src/modules/items/create.dto.ts": "export class CreateDto { sku: number }",
      }),
    ).toEqual([{ email: "", age: 0 }]);
  });

  it("puts a named Body parameter's DTO under its key, and a plain named value as a text", async () => {
    expect(
      await bodyOf({
        "src/a.controller.ts": "class Cat { name: string }\n@Controller('cats') class CatsController { @Post() create(@Body('cat') cat: Cat, @Body('note') note: string) {} }",
      }),
    ).toEqual([{ cat: { name: "" }, note: "" }]);
  });
});

describe("NestJS start-up", () => {
  const controller = "@Controller('users') export class UsersController { @Get() list() {} @Get(':id') one() {} }";

  it("prefixes every path but the excluded ones with a global prefix read through @nestjs/config", async () => {
    const endpoints = await scan({
      "src/config/app.config.ts": "import { registerAs } from '@nestjs/config';\nexport default registerAs('app', () => ({ apiPrefix: process.env.API_PREFIX || 'api' }));",
      "src/main.ts": `import { NestFactory } from '@nestjs/core';
import { ConfigService } from '@nestjs/config';
async function bootstrap() {
  const app = await NestFactory.create(AppModule);
  const configService = app.get(ConfigService);
  app.setGlobalPrefix(configService.getOrThrow('app.apiPrefix', { infer: true }), { exclude: ['users/:id'] });
  await app.listen(3000);
}
void bootstrap();`,
      "src/users.controller.ts": controller,
    });
    expect(routes(endpoints)).toEqual(["GET /api/users", "GET /users/:id"]);
    expect(endpoints[0].warnings).toEqual([]);
  });

  it("warns on each route when the global prefix is computed at run time", async () => {
    const endpoints = await scan({
      "src/main.ts": "async function bootstrap() { const app = await NestFactory.create(AppModule); app.setGlobalPrefix(readPrefixFromDisk()); }\nbootstrap();",
      "src/users.controller.ts": controller,
    });
    expect(routes(endpoints)).toEqual(["GET /users", "GET /users/:id"]);
    expect(endpoints[0].warnings).toEqual(["The global prefix is computed at run time; the paths shown lack it."]);
  });

  it("adds a URI version segment with its own prefix, a method's version before the controller's", async () => {
    const endpoints = await scan({
      "src/main.ts": "import { VersioningType } from '@nestjs/common';\nconst app = await NestFactory.create(AppModule);\napp.enableVersioning({ type: VersioningType.URI, prefix: 'version-', defaultVersion: ['1', '2'] });",
      "src/users.controller.ts": "@Controller({ path: 'users', version: '3' }) class UsersController { @Get() list() {} @Version('4') @Get(':id') one() {} }\n@Controller('items') class ItemsController { @Get() list() {} }",
    });
    expect(routes(endpoints)).toEqual(["GET /version-3/users", "GET /version-4/users/:id", "GET /version-1/items", "GET /version-2/items"]);
  });

  it("leaves the path alone under header versioning", async () => {
    const endpoints = await scan({
      "src/main.ts": "import { VersioningType } from '@nestjs/common';\nconst app = await NestFactory.create(AppModule);\napp.enableVersioning({ type: VersioningType.HEADER, header: 'X-Version' });",
      "src/users.controller.ts": "@Controller({ path: 'users', version: '3' }) class UsersController { @Get() list() {} }",
    });
    expect(routes(endpoints)).toEqual(["GET /users"]);
  });
});
