import { createServer, type IncomingHttpHeaders, type ServerResponse } from "node:http";
import type { Page } from "playwright-core";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { listenOnLoopback } from "./support/loopback.mjs";
import { openBootedPage } from "./support/page.mjs";
import { browser, host, startBrowserAndHost, stopBrowserAndHost } from "./support/browser-and-host";

// The hosted repository scan against a loopback stand-in for the service's
// REST API (/api) and raw downloads (/raw), which the page is pointed at
// through its address: what the stand-in is asked and with which headers,
// the selection limits, the failure texts, the download progress, the
// cancel, and the import of the routes into folders.

interface Repository {
  files: Record<string, string>;
  /** Sizes the tree claims, where they are not the texts' own. */
  claimed?: Record<string, number>;
  /** The repository request answered with this status and body. */
  status?: number;
  body?: string;
  /** Raw downloads wait until the test releases them. */
  hold?: boolean;
}

const TOKEN = "tok-8c1f2e77d0";
const shop = {
  "package.json": JSON.stringify({ dependencies: { express: "4" } }),
  "src/app.js": "const express = require('express');\nconst app = express();\napp.get('/health', (req, res) => res.send('ok'));\napp.use(require('./users'));\napp.use(require('./moved'));\n",
  "src/users.js": "const router = require('express').Router();\nrouter.post('/users', (req, res) => { const { name } = req.body; res.json({ name }); });\nmodule.exports = router;\n",
  "src/moved.js": "const router = require('express').Router();\nrouter.delete('/sessions/:id', (req, res) => res.end());\nmodule.exports = router;\n",
  "src/huge.js": "",
  ".env": "SECRET=do-not-download",
  "README.md": "# shop",
  "logo.svg": "<svg/>",
};
const manyFiles = (count: number) => {
  const files: Record<string, string> = { "package.json": shop["package.json"] };
  for (let index = 0; index < count; index++) files[`src/f${index}.ts`] = "";
  return files;
};
const repositories: Record<string, Repository> = {
  shop: { files: shop, claimed: { "src/huge.js": 1_500_001 } },
  missing: { files: {}, status: 404, body: '{"message":"Not Found"}' },
  private: { files: {}, status: 403, body: '{"message":"Resource not accessible"}' },
  limited: { files: {}, status: 403, body: '{"message":"API rate limit exceeded for 127.0.0.1."}' },
  throttled: { files: {}, status: 429, body: "Too Many Requests" },
  broken: { files: {}, status: 500, body: "oops" },
  slow: { files: manyFiles(11), hold: true },
  heavy: { files: manyFiles(24), claimed: Object.fromEntries(Array.from({ length: 24 }, (_, index) => [`src/f${index}.ts`, 1_500_000])) },
};

interface Received {
  path: string;
  headers: IncomingHttpHeaders;
}

let page: Page;
let origin = "";
const received: Received[] = [];
const held: Array<() => void> = [];
let rawInFlight = 0;
let mostRawInFlight = 0;

function answer(response: ServerResponse, status: number, body: string, type = "application/json") {
  response.writeHead(status, { "content-type": type }).end(body);
}

const service = createServer((request, response) => {
  const url = new URL(request.url ?? "/", "http://stand-in");
  const path = `${url.pathname}${url.search}`;
  received.push({ path, headers: request.headers });
  const api = /^\/api\/repos\/o\/([^/]+)(\/git\/trees\/([^/]+))?$/.exec(url.pathname);
  if (api) {
    const repository = repositories[api[1]];
    if (!repository) return answer(response, 404, "{}");
    if (repository.status) return answer(response, repository.status, repository.body ?? "");
    if (!api[2]) return answer(response, 200, JSON.stringify({ default_branch: "main", full_name: `o/${api[1]}` }));
    const tree = Object.entries(repository.files).map(([file, text]) => ({ path: file, type: "blob", size: repository.claimed?.[file] ?? text.length }));
    return answer(response, 200, JSON.stringify({ tree: [{ path: "src", type: "tree" }, ...tree], truncated: false }));
  }
  const raw = /^\/raw\/o\/([^/]+)\/main\/(.+)$/.exec(url.pathname);
  if (raw) {
    const repository = repositories[raw[1]];
    const file = decodeURIComponent(raw[2]);
    // Another origin: the host must not carry the token there.
    if (file === "src/moved.js") {
      response.writeHead(302, { location: `${origin.replace("127.0.0.1", "localhost")}/elsewhere/moved.js` }).end();
      return;
    }
    const text = repository?.files[file];
    if (text === undefined) return answer(response, 404, "Not Found", "text/plain");
    rawInFlight++;
    mostRawInFlight = Math.max(mostRawInFlight, rawInFlight);
    const send = () => {
      rawInFlight--;
      answer(response, 200, text, "text/plain");
    };
    if (repository.hold) held.push(send);
    else send();
    return;
  }
  if (url.pathname === "/elsewhere/moved.js") return answer(response, 200, shop["src/moved.js"], "text/plain");
  answer(response, 404, "", "text/plain");
});

function release(count = held.length) {
  for (const send of held.splice(0, count)) send();
}

const dialog = () => page.getByRole("dialog");
const dialogText = () => dialog().innerText();

async function openScanDialog() {
  await page.getByTestId("sidebar").getByRole("button", { name: "Add", exact: true }).click();
  await page.getByRole("menuitem", { name: "Scan backend project" }).click();
  await dialog().getByRole("heading", { name: "Scan Backend Project" }).waitFor();
}

async function scanRepository(address: string) {
  await dialog().getByRole("button", { name: "GitHub URL" }).click();
  await dialog().getByLabel("GitHub repository URL").fill(address);
  await dialog().getByRole("button", { name: "Scan project" }).click();
}

beforeAll(async () => {
  origin = await listenOnLoopback(service);
  await startBrowserAndHost();
  page = await openBootedPage(browser.context, host, { query: `&scanApiBase=${origin}/api&scanRawBase=${origin}/raw` });
});

// Each test starts with the dialog closed, whatever the one before it left.
afterEach(async () => {
  if ((await dialog().count()) === 0) return;
  await page.keyboard.press("Escape");
  await dialog().waitFor({ state: "detached" });
});

afterAll(async () => {
  release();
  await stopBrowserAndHost();
  await new Promise((resolve) => service.close(resolve));
});

describe("a hosted repository scan", () => {
  it("asks the service with the scanner's headers and the token, and imports the routes it found into folders", async () => {
    const consoleLines: string[] = [];
    page.on("console", (message) => consoleLines.push(message.text()));
    await openScanDialog();
    expect(await dialogText()).toContain("Select a backend project folder. Korvane detects Node.js, Python, or Java frameworks and API routes.");
    await dialog().getByRole("button", { name: "GitHub URL" }).click();
    expect(await dialogText()).toContain("Paste a GitHub repo URL. Korvane fetches source files remotely — no clone required — then runs the same scanners.");
    await expect.poll(() => dialog().getByLabel("GitHub repository URL").getAttribute("placeholder")).toBe("https://github.com/owner/repo.git");
    await dialog().getByLabel("GitHub repository URL").fill("https://github.com/o/shop");
    await dialog().getByText("Resolved: o/shop").waitFor();
    expect(await dialog().getByLabel("Collection name").inputValue()).toBe("shop API");
    await dialog().getByLabel("Token (optional)").fill(TOKEN);
    await dialog().getByLabel("Base URL").fill("http://api.test:8080/");
    received.length = 0;
    await dialog().getByRole("button", { name: "Scan project" }).click();
    await dialog().getByText("3 of 3 selected").waitFor();

    const text = await dialogText();
    for (const part of ["Language: node", "Framework: express", "3 routes", "warning: Skipped large file (1500001 bytes): src/huge.js"]) expect(text).toContain(part);
    const asked = received.map((request) => request.path);
    expect(asked.slice(0, 2)).toEqual(["/api/repos/o/shop", "/api/repos/o/shop/git/trees/main?recursive=1"]);
    expect(asked.slice(2).sort()).toEqual(["/elsewhere/moved.js", "/raw/o/shop/main/package.json", "/raw/o/shop/main/src/app.js", "/raw/o/shop/main/src/moved.js", "/raw/o/shop/main/src/users.js"]);
    for (const request of received.slice(0, 2)) {
      expect(request.headers).toMatchObject({ "user-agent": "Korvane-Scanner/0.1.0", accept: "application/vnd.github+json", authorization: `Bearer ${TOKEN}` });
    }
    for (const request of received.filter((request) => request.path.startsWith("/raw/"))) {
      expect(request.headers).toMatchObject({ "user-agent": "Korvane-Scanner/0.1.0", accept: "text/plain", authorization: `Bearer ${TOKEN}` });
    }
    expect(received.find((request) => request.path === "/elsewhere/moved.js")?.headers.authorization).toBeUndefined();

    const groups = await dialog().locator("[data-scan-endpoints] h3").allInnerTexts();
    await dialog().getByRole("button", { name: "Import 3 routes" }).click();
    await dialog().waitFor({ state: "detached" });
    await page.locator("[data-folder-name]", { hasText: /^shop API$/ }).first().waitFor();

    const [root] = host.sqlite("SELECT id FROM collections WHERE parent_id IS NULL AND name = 'shop API'");
    const folders = host.sqlite(`SELECT id, name FROM collections WHERE parent_id = '${root.id}' ORDER BY name`);
    expect(folders.map((folder) => folder.name)).toEqual([...groups].sort());
    const requests = host.sqlite(`SELECT r.method, r.url, c.name AS folder FROM requests r JOIN collections c ON c.id = r.collection_id WHERE c.parent_id = '${root.id}' ORDER BY r.url`);
    expect(requests.map((request) => `${request.method} ${request.url}`)).toEqual([
      "GET http://api.test:8080/health",
      "DELETE http://api.test:8080/sessions/:id",
      "POST http://api.test:8080/users",
    ]);
    const [users] = host.sqlite("SELECT body_type, body_json, headers_json FROM requests WHERE url LIKE '%/users'");
    expect(users.body_type).toBe("json");
    expect(JSON.parse(String(users.body_json))).toEqual({ name: "" });
    expect(JSON.parse(String(users.headers_json))).toEqual([{ id: "content-type", key: "Content-Type", value: "application/json", enabled: true }]);

    // The token was typed once: it lives in the scanner's memory only.
    expect(await page.evaluate(() => document.documentElement.outerHTML)).not.toContain(TOKEN);
    expect(await page.evaluate(() => JSON.stringify({ ...localStorage }))).not.toContain(TOKEN);
    expect(JSON.stringify(host.sqlite("SELECT * FROM requests")) + JSON.stringify(host.sqlite("SELECT * FROM settings"))).not.toContain(TOKEN);
    expect(consoleLines.join("\n")).not.toContain(TOKEN);
  });

  it.each([
    ["missing", "Repository not found. Check the URL or whether the repo is private."],
    ["private", "Access denied. For private repos, provide a GitHub personal access token."],
    ["limited", "GitHub API rate limit reached. Wait a bit or add a personal access token."],
    ["throttled", "GitHub API rate limit reached. Wait a bit or add a personal access token."],
    ["broken", "Resolve repository failed (HTTP 500)."],
  ])("shows what went wrong when the service answers for o/%s", async (name, message) => {
    await openScanDialog();
    await scanRepository(`o/${name}`);
    await expect.poll(() => dialog().getByRole("alert").innerText()).toBe(message);
    await dialog().getByRole("button", { name: "Scan project" }).waitFor();
  });

  it("shows the download progress, never more than eight downloads under way, and cancels a scan", async () => {
    await openScanDialog();
    await scanRepository("o/slow");
    const progress = dialog().locator("[data-scan-progress]");
    await progress.getByText("Downloading 12 files...").waitFor();
    await progress.getByText("25% complete").waitFor();
    // The page keeps eight downloads outstanding; the test transport carries fewer at once (one
    // connection of chromium's six per host holds the event stream), so five arrive first.
    await expect.poll(() => held.length).toBeGreaterThanOrEqual(5);
    release(5);
    await progress.getByText("Downloading files (5/12)...").waitFor();
    await progress.getByText("40% complete").waitFor();
    expect(await progress.getByRole("progressbar").getAttribute("aria-valuenow")).toBe("40");
    repositories.slow.hold = false;
    release();
    await dialog().locator("[data-scan-badges]").waitFor();
    expect(mostRawInFlight).toBeLessThanOrEqual(8);

    await page.keyboard.press("Escape");
    repositories.slow.hold = true;
    await openScanDialog();
    await dialog().getByRole("button", { name: "Scan project" }).click();
    await expect.poll(() => held.length).toBeGreaterThan(0);
    await dialog().getByRole("button", { name: "Cancel scan" }).click();
    await expect.poll(() => dialog().getByRole("alert").innerText()).toBe("Scan cancelled.");
    await dialog().getByRole("button", { name: "Scan project" }).waitFor();
    release();
  });

  // The file-count limit (3000) is shown by the page's unit tests: 3000 downloads take too long here.
  it("keeps the download within the size limits the tree claims, and says so", async () => {
    await openScanDialog();
    await scanRepository("o/heavy");
    await dialog().locator("[data-scan-warnings]").waitFor();
    expect((await dialog().locator("[data-scan-warnings]").innerText()).split("\n").slice(0, 2)).toEqual([
      "warning: Reached download size limit; some files were skipped.",
      "warning: File list truncated at 24 files. Scan may be incomplete.",
    ]);
    expect(received.filter((request) => request.path.startsWith("/raw/o/heavy/"))).toHaveLength(24);
  });
});
