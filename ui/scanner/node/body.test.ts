// @vitest-environment node
import { describe, expect, it } from "vitest";
import type { EndpointRequestBody } from "../core";
import { memoryScanFs, PROJECT_ROOT } from "../core/testing";
import { SAMPLE_EMAIL } from "./analysis";
import { authSampleForHandler, authSampleForPath, schemaNameVariants } from "./body";
import { scanNodeProject } from "./nodeScan";

// Routes are calls on an application or router the scan knows.
const ROUTERS = 'const express = require("express"); const app = express(); const router = express.Router();\n';

/** The body of the first route the files declare. */
async function bodyOf(files: Record<string, string>): Promise<EndpointRequestBody | undefined> {
  const withRouters = Object.fromEntries(Object.entries(files).map(([path, text]) => [path, /\b(app|router)\.\w+\(/.test(text) ? ROUTERS + text : text]));
  const [endpoint] = await scanNodeProject({ projectPath: PROJECT_ROOT, fs: memoryScanFs(withRouters), options: { projectPath: PROJECT_ROOT } }, "express");
  return endpoint?.requestBody;
}

const json = (schema: Record<string, unknown>) => ({ contentType: "application/json", schema, example: JSON.stringify(schema, null, 2) });
const multipart = (schema: Record<string, unknown>) => ({ contentType: "multipart/form-data", schema, example: JSON.stringify(schema, null, 2) });

const userSchema = "const createUserSchema = z.object({ email: z.string().email(), age: z.number(), tags: z.array(z.string()), admin: z.boolean().optional() });";

describe("request bodies", () => {
  it.each<{ name: string; files: Record<string, string>; body: unknown }>([
    {
      name: "a handler destructuring fields and a rest element from req.body",
      files: { "src/app.ts": "app.post('/users', (req, res) => { const { email, password: pw, ...rest } = req.body; })" },
      body: json({ email: "", password: "", rest: {} }),
    },
    {
      name: "fields read through a body field are nested records",
      files: { "src/app.ts": "app.post('/users', (req, res) => { save(req.body.user.email, req.body.user.name.trim(), req.body.tags.length, req.body.note); })" },
      body: json({ user: { email: "", name: "" }, tags: "", note: "" }),
    },
    {
      name: "a nested destructuring of req.body",
      files: { "src/app.ts": "app.post('/users', (req, res) => { const { user: { email, profile: { bio } }, page = 1 } = req.body; })" },
      body: json({ user: { email: "", profile: { bio: "" } }, page: "" }),
    },
    {
      name: "a handler that passes req.body on reads no field",
      files: { "src/app.ts": "app.post('/users', (req, res) => service.create(req.body))" },
      body: json({}),
    },
    {
      name: "a Koa read of ctx.request.body is not seen",
      files: { "src/app.ts": "router.put('/users', async (ctx) => { const n = ctx.request.body.name; })" },
      body: undefined,
    },
    {
      name: "a validation call on a zod schema",
      files: { "src/app.ts": `${userSchema}\napp.post('/users', validate(createUserSchema), h)` },
      body: json({ email: SAMPLE_EMAIL, age: 0, tags: [], admin: "" }),
    },
    {
      name: "celebrate with a body key",
      files: { "src/app.ts": "app.post('/users', celebrate({ [Segments.BODY]: x, body: Joi.object({ name: Joi.string() }) }), h)" },
      body: json({ name: "" }),
    },
    {
      name: "hasAnyRole looks like an upload call",
      files: { "src/app.ts": "app.get('/admin', hasAnyRole('admin'), h)" },
      body: multipart({ admin: "" }),
    },
    {
      name: "upload.single names the field",
      files: { "src/app.ts": "app.post('/avatar', upload.single('avatar'), h)" },
      body: multipart({ avatar: "" }),
    },
    {
      name: "upload.fields adds the keys of each entry",
      files: { "src/app.ts": "app.post('/docs', upload.fields([{ name: 'a', maxCount: 1 }]), h)" },
      body: multipart({ file: "", name: "", maxCount: "" }),
    },
    {
      name: "an upload middleware passed by name",
      files: { "src/app.ts": "app.put('/avatar', uploadAvatar, h)" },
      body: multipart({ file: "" }),
    },
    {
      name: "a POST to /auth/login gets the login sample",
      files: { "src/app.ts": "app.post('/auth/login', (req, res) => res.end())" },
      body: json({ email: SAMPLE_EMAIL, password: "" }),
    },
    {
      name: "a GET to /auth/login gets none",
      files: { "src/app.ts": "app.get('/auth/login', (req, res) => res.end())" },
      body: undefined,
    },
    {
      name: "a handler named resetPassword gets the reset sample",
      files: { "src/app.ts": "function resetPassword(req, res) {}\napp.post('/auth/reset', resetPassword)" },
      body: json({ token: "", password: "" }),
    },
    {
      name: "validateUser finds UserSchema through the name variants",
      files: { "src/app.ts": "const UserSchema = z.object({ id: z.number() });\napp.post('/u', validateUser, h)" },
      body: json({ id: 0 }),
    },
    {
      name: "validateUser does not find userSchema",
      files: { "src/app.ts": "const userSchema = z.object({ id: z.number() });\napp.get('/u', validateUser, h)" },
      body: undefined,
    },
    {
      name: "a handler imported from a controller that writes exports.create",
      files: {
        "src/routes/items.ts": "const items = require('../controllers/items');\nrouter.post('/items', items.create)",
        "src/controllers/items.js": "exports.create = (req, res) => { const t = req.body.title; }",
      },
      body: json({ title: "" }),
    },
    {
      name: "a handler exported as an anonymous default function is not found by name",
      files: {
        "src/routes/items.ts": "import create from './create';\nrouter.delete('/items', create)",
        "src/routes/create.ts": "export default function (req, res) { req.body.title; }",
      },
      body: undefined,
    },
    {
      name: "a handler named createUser picks up createUserSchema from any parsed file",
      files: { "src/routes/u.ts": "router.post('/u', createUser)", "src/schemas/u.ts": "export const createUserSchema = z.object({ email: z.string().email() })" },
      body: json({ email: SAMPLE_EMAIL }),
    },
    {
      name: "a controller object member",
      files: { "src/app.ts": "const ctrl = { save: (req, res) => { req.body.name; } };\napp.patch('/x', ctrl.save)" },
      body: json({ name: "" }),
    },
    {
      name: "a class method of a default-exported instance",
      files: {
        "src/routes/x.ts": "import ctrl from './ctrl';\nrouter.post('/x', ctrl.save)",
        "src/routes/ctrl.ts": "class Ctrl { save(req, res) { const { a } = req.body; } }\nexport default new Ctrl();",
      },
      body: json({ a: "" }),
    },
    {
      name: "an imported module's member that reads no body gives none, though another file's same-named function reads one",
      files: {
        "src/routes/x.ts": "import * as users from './users.controller';\nrouter.post('/x', users.save)",
        "src/routes/users.controller.ts": "export function save(req, res) { res.end(); }",
        "src/jobs/save.ts": "export function save(req) { req.body.job; }",
      },
      body: undefined,
    },
    {
      name: "a validator argument's schema from the module it is imported from, not a same-named one elsewhere",
      files: {
        "src/routes/x.ts": "import { userSchema } from '../schemas/user';\nimport { authenticate } from './auth';\nrouter.post('/x', authenticate, validate(userSchema), (req, res) => {})",
        "src/schemas/user.ts": "export const userSchema = z.object({ name: z.string() });",
        "src/routes/auth.ts": "export const authenticate = (req, res, next) => next();",
        "src/routes/legacy.ts": "export const userSchema = z.object({ legacy: z.string() });",
      },
      body: json({ name: "" }),
    },
    {
      name: "fields named __proto__ and constructor stay data",
      files: { "src/app.ts": "app.post('/x', (req, res) => { const { __proto__: p, constructor } = req.body; })" },
      body: json(JSON.parse('{"__proto__":"","constructor":""}')),
    },
  ])("$name", async ({ files, body }) => {
    const found = await bodyOf(files);
    expect(found === undefined ? undefined : { ...found, schema: JSON.parse(JSON.stringify(found.schema)) }).toEqual(body);
  });

  it("takes the last same-named declaration for a lookup by name, but merges them for the handler itself", async () => {
    const files = (route: string) => ({
      "src/routes/x.ts": route,
      "src/lib/h.ts": "function handle(req) { req.body.first; }\nfunction handle(req) { req.body.second; }",
    });
    expect((await bodyOf(files("router.post('/x', handle)")))?.schema).toEqual({ second: "" });
    expect((await bodyOf({ "src/app.ts": "function handle(req) { req.body.first; }\nfunction handle(req) { req.body.second; }\napp.post('/x', handle)" }))?.schema).toEqual({
      first: "",
      second: "",
    });
  });
});

describe("samples and names", () => {
  it.each([["/auth/Login", "login"], ["/auth/forgot_password", "forgot-password"], ["/auth/forgot-password", "forgot-password"], ["/auth/:refresh", "refresh"]])(
    "the path %s hits the %s sample",
    (path) => {
      expect(authSampleForPath(path)).toBeDefined();
    },
  );

  it("looks handler names up without case or punctuation, own entries only", () => {
    expect(authSampleForHandler("forgotPassword")?.schema).toEqual({ email: SAMPLE_EMAIL });
    expect(authSampleForHandler("reset_password")?.schema).toEqual({ token: "", password: "" });
    expect(authSampleForHandler("handleLogin")).toBeUndefined();
    expect(authSampleForPath("/constructor")).toBeUndefined();
    expect(authSampleForHandler("__proto__")).toBeUndefined();
  });

  it("lists the schema name variants in order without repeats", () => {
    expect(schemaNameVariants("validateUser")).toEqual(["validateUser", "User", "UserSchema", "UserValidator", "validateUserSchema", "validateUserValidator"]);
    expect(schemaNameVariants("userSchema")).toEqual(["userSchema", "user", "userValidator", "validateUser", "userSchemaValidator"]);
  });
});
