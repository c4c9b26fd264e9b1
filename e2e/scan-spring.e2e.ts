import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { launchBrowser, type Browser } from "./support/browser.mjs";
import { serveScanPage, type ScanPage, type ScanRun } from "./support/scan-page.mjs";

// A Spring Boot project scanned in chromium through the scanner's worker
// client and its worker, which asks the page for every listing and file.

const PROJECT_FILES: Record<string, string> = {
  "pom.xml": `<project>
  <parent><groupId>org.springframework.boot</groupId><artifactId>spring-boot-starter-parent</artifactId><version>3.2.1</version></parent>
  <dependencies><dependency><groupId>org.springframework.boot</groupId><artifactId>spring-boot-starter-web</artifactId></dependency></dependencies>
</project>
`,
  "src/main/resources/application.yml": "server:\n  port: 8080\n  servlet:\n    context-path: /shop\n",
  "src/main/java/com/shop/ShopApplication.java": "package com.shop;\n\n@SpringBootApplication\npublic class ShopApplication {}\n",
  "src/main/java/com/shop/dto/CreateUserRequest.java": "package com.shop.dto;\n\npublic class CreateUserRequest {\n  private String email;\n  private int age;\n}\n",
  "src/main/java/com/shop/web/UserController.java": `package com.shop.web;

@RestController
@RequestMapping("/api/users")
public class UserController {
  /** One user. */
  @GetMapping("/{id}")
  public User getUser(@PathVariable Long id) { return null; }

  @PostMapping
  @PreAuthorize("hasRole('ADMIN')")
  public User createUser(@RequestBody CreateUserRequest request) { return null; }
}
`,
  "src/test/java/com/shop/web/UserControllerTest.java": '@RestController\npublic class UserControllerTest {\n  @GetMapping("/test-only")\n  public String t() { return ""; }\n}\n',
};

let workspace: string;
let project: string;
let scanPage: ScanPage;
let browser: Browser;
let page: Page;
const workers: string[] = [];

beforeAll(async () => {
  workspace = mkdtempSync(join(tmpdir(), "korvane-scan-spring-"));
  project = join(workspace, "project");
  for (const [path, text] of Object.entries(PROJECT_FILES)) {
    mkdirSync(dirname(join(project, path)), { recursive: true });
    writeFileSync(join(project, path), text);
  }
  scanPage = await serveScanPage(project);
  browser = await launchBrowser();
  page = await browser.context.newPage();
  page.on("worker", (worker) => workers.push(worker.url()));
  await page.goto(scanPage.origin);
  await page.waitForFunction(() => typeof (window as unknown as { runScan?: unknown }).runScan === "function");
});

afterAll(async () => {
  await browser?.close();
  await scanPage?.close();
  rmSync(workspace, { recursive: true, force: true });
});

describe("a Spring Boot project scanned in the browser", () => {
  it("gives its handlers' routes under the context path, with body and security, from the scan worker", async () => {
    const { result, progress } = await page.evaluate(
      (path) => (window as unknown as { runScan(path: string): Promise<ScanRun> }).runScan(path),
      project,
    );
    expect(workers.some((url) => url.includes("scanWorker"))).toBe(true);
    expect([result.language, result.framework]).toEqual(["java", "spring-boot"]);
    expect(result.endpoints.map((endpoint) => `${endpoint.method} ${endpoint.path}`)).toEqual(["GET /shop/api/users/{id}", "POST /shop/api/users"]);
    const [get, create] = result.endpoints;
    expect(get).toMatchObject({ name: "Get User", folder: ["User"], controller: "UserController", sourceFile: "src/main/java/com/shop/web/UserController.java", lineNumber: 7 });
    expect(create.requestBody).toEqual({ contentType: "application/json", schema: { email: "", age: 0 }, example: '{\n  "email": "",\n  "age": 0\n}' });
    expect(create.authentication).toEqual({ type: "bearer", scheme: "Bearer", middleware: ["PreAuthorize"], required: true });
    expect(create.responses).toEqual([{ statusCode: 201 }]);
    expect(progress.map((event) => event.message)).toContain("Discovered 3 Java files...");
    expect(result.warnings).toEqual([]);
  });
});
