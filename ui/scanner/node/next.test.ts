// @vitest-environment node
import { describe, expect, it } from "vitest";
import { memoryScanFs, PROJECT_ROOT } from "../core/testing";
import { nextRouteFile, nextRouteMethods, scanNextProject } from "./next";

describe("Next.js routes", () => {
  it.each([
    ["pages/api/users.ts", { router: "pages", path: "/api/users" }],
    ["pages/api/users/index.ts", { router: "pages", path: "/api/users" }],
    ["src/pages/api/users/[id].js", { router: "pages", path: "/api/users/:id" }],
    ["src/pages/api/auth/[...nextauth].ts", { router: "pages", path: "/api/auth/:nextauth*" }],
    ["app/api/users/route.ts", { router: "app", path: "/api/users" }],
    ["app/api/posts/[id]/route.ts", { router: "app", path: "/api/posts/:id" }],
    ["src/app/(collect)/p/[slug]/route.ts", { router: "app", path: "/p/:slug" }],
    ["app/api/files/[...path]/route.ts", { router: "app", path: "/api/files/:path*" }],
    ["app/docs/[[...slug]]/route.js", { router: "app", path: "/docs/:slug*" }],
    ["app/@modal/feed/route.ts", { router: "app", path: "/feed" }],
    ["app/route.ts", { router: "app", path: "/" }],
    ["app/api/users/helpers.ts", undefined],
    ["app/api/_lib/route.ts", undefined],
    ["app/api/users/route.test.ts", undefined],
    ["pages/users.tsx", undefined],
    ["pages/api/x.mjs", undefined],
    ["server/api/x.ts", undefined],
  ])("%s serves %j", (file, route) => {
    expect(nextRouteFile(file)).toEqual(route);
  });

  it.each([
    ["export async function GET() {}\nexport function POST() {}", ["GET", "POST"]],
    ["export function GETTER() {}", []],
    ["export const GET = () => {}; export const DELETE = auth(() => {});", ["GET", "DELETE"]],
    ["const handler = () => {}; export { handler as GET, handler as POST }; export { PATCH } from './shared';", ["GET", "POST", "PATCH"]],
    ["export default function handler() {}", []],
  ])("an app-router file %j serves %j", (text, methods) => {
    expect(nextRouteMethods(text, "app")).toEqual(methods);
  });

  it.each([
    ["export default async function handle(req, res) { if (req.method === 'POST') {} else if ('GET' === req.method) {} }", ["POST", "GET"]],
    ["export default function h(request, res) { switch (request.method) { case 'PUT': break; case 'DELETE': break; default: res.status(405) } }", ["PUT", "DELETE"]],
    ["function handler(req, res) { if (req.method !== 'PATCH') return res.status(405).end(); }\nexport default withAuth(handler);", ["PATCH"]],
    ["export default (req, res) => { if (!['GET', 'HEAD'].includes(req.method)) return; }", ["GET", "HEAD"]],
    ["export default NextAuth({ providers: [] })", ["GET", "POST", "PUT", "PATCH", "DELETE"]],
    ["export default function handle(req, res) { const m = req.method; res.json({ m }); }", ["GET", "POST", "PUT", "PATCH", "DELETE"]],
  ])("a pages-router handler %j serves %j", (text, methods) => {
    expect(nextRouteMethods(text, "pages")).toEqual(methods);
  });

  it("makes one endpoint per method with folders and path parameters, and none for helpers beside a route", async () => {
    const fs = memoryScanFs({
      "app/api/users/[id]/posts/route.ts": "export async function GET() {}\nexport async function POST() {}",
      "app/api/users/[id]/posts/schema.ts": "export function GET() {}",
      "app/page.tsx": "",
    });
    const endpoints = await scanNextProject({ projectPath: PROJECT_ROOT, fs, options: { projectPath: PROJECT_ROOT } });
    expect(endpoints.map(({ id, ...fields }) => fields)).toEqual(
      ["GET", "POST"].map((method) => ({
        name: `${method} /api/users/:id/posts`, method, path: "/api/users/:id/posts", description: "Next.js route app/api/users/[id]/posts/route.ts",
        tags: ["nextjs", "Api", "Users", ":id"], folder: ["Api", "Users", ":id"], headers: [], queryParameters: [], middleware: [], warnings: [],
        pathParameters: [{ name: "id", in: "path", required: true }], responses: [{ statusCode: 200 }], sourceFile: "app/api/users/[id]/posts/route.ts", framework: "nextjs",
      })),
    );
  });
});
