// @vitest-environment node
import { describe, expect, it } from "vitest";
import { memoryScanFs, PROJECT_ROOT } from "../core/testing";
import { nextRouteMethods, nextRoutePath, scanNextProject } from "./next";

describe("Next.js routes", () => {
  it.each([
    ["pages/api/users.ts", "/users"],
    ["pages/api/users/index.ts", "/users"],
    ["src/pages/api/users/[id].js", "/users/:id"],
    ["app/api/users/route.ts", "/users"],
    ["app/api/route.ts", "/"],
    ["app/api/users/[id]/route.ts", "/users/:id"],
    ["app/api/files/[...path]/route.ts", "/files/:path*"],
    ["app/api/users/route.get.ts", "/users"],
    ["web/myapp/api/x.tsx", "/x"],
    ["app/api/users/helpers.ts", "/users/helpers"],
    ["pages/api/x.mjs", undefined],
    ["server/api/x.ts", undefined],
  ])("%s gives %j", (file, path) => {
    expect(nextRoutePath(file)).toBe(path);
  });

  it.each([
    ["export async function GET() {}\nexport function POST() {}", ["GET", "POST"]],
    ["export function GETTER() {}", ["GET"]],
    ["export default function handler(req, res) {}", ["GET", "POST", "PUT", "PATCH", "DELETE"]],
    ["export const GET = () => {}", ["GET"]],
    ["export const GET = () => {}; // handler", ["GET", "POST", "PUT", "PATCH", "DELETE"]],
    ["", ["GET"]],
  ])("the methods of %j", (text, methods) => {
    expect(nextRouteMethods(text)).toEqual(methods);
  });

  it("makes one endpoint per method with folders and path parameters", async () => {
    const fs = memoryScanFs({ "app/api/users/[id]/posts/route.ts": "export async function GET() {}\nexport async function POST() {}", "app/page.tsx": "" });
    const endpoints = await scanNextProject({ projectPath: PROJECT_ROOT, fs, options: { projectPath: PROJECT_ROOT } });
    expect(endpoints.map(({ id, ...fields }) => fields)).toEqual(
      ["GET", "POST"].map((method) => ({
        name: `${method} /users/:id/posts`, method, path: "/users/:id/posts", description: "Next.js route app/api/users/[id]/posts/route.ts",
        tags: ["nextjs", "Users", ":id"], folder: ["Users", ":id"], headers: [], queryParameters: [], middleware: [], warnings: [],
        pathParameters: [{ name: "id", in: "path", required: true }], responses: [{ statusCode: 200 }], sourceFile: "app/api/users/[id]/posts/route.ts", framework: "nextjs",
      })),
    );
  });
});
