import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { createServer, type Server } from "node:http";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { listenOnLoopback } from "./support/loopback.mjs";
import { openBootedPage } from "./support/page.mjs";
import { browser, host, startBrowserAndHost, stopBrowserAndHost } from "./support/browser-and-host";

// A form-data upload from the page: the file is picked through the host's
// dialog and the loopback server checks the bytes that reached it.

let server: Server;
let origin = "";
let folder = "";
const received: Array<{ url: string; contentType: string; body: Buffer }> = [];

beforeAll(async () => {
  folder = mkdtempSync(join(tmpdir(), "korvane-upload-"));
  await startBrowserAndHost();
  server = createServer((request, response) => {
    const chunks: Buffer[] = [];
    request.on("data", (chunk: Buffer) => chunks.push(chunk));
    request.on("end", () => {
      received.push({ url: request.url ?? "", contentType: request.headers["content-type"] ?? "", body: Buffer.concat(chunks) });
      response.writeHead(200, { "content-type": "application/json" }).end('{"ok":true}');
    });
  });
  origin = await listenOnLoopback(server);
});

afterAll(async () => {
  await stopBrowserAndHost();
  await new Promise((resolve) => server?.close(resolve));
  if (folder) rmSync(folder, { recursive: true, force: true });
});

/** The parts of a multipart/form-data body, split on the boundary its content type names. */
function multipartParts(contentType: string, body: Buffer): Array<{ headers: string; content: Buffer }> {
  const boundary = /boundary=("?)([^";]+)\1/i.exec(contentType)?.[2];
  if (!boundary) throw new Error(`no boundary in ${contentType}`);
  const delimiter = Buffer.from(`--${boundary}`);
  const parts: Array<{ headers: string; content: Buffer }> = [];
  let start = body.indexOf(delimiter);
  while (start >= 0) {
    const next = body.indexOf(delimiter, start + delimiter.length);
    if (next < 0) break;
    // Each part runs from after the delimiter's CRLF to the CRLF before the next delimiter.
    const part = body.subarray(start + delimiter.length + 2, next - 2);
    const split = part.indexOf("\r\n\r\n");
    parts.push({ headers: part.subarray(0, split).toString("latin1"), content: part.subarray(split + 4) });
    start = next;
  }
  return parts;
}

describe("a form-data upload sent from the page", () => {
  it("carries the picked file's exact bytes and name in its multipart part", async () => {
    // Every byte value, CR LF pairs and a fake boundary line included, so nothing may be re-encoded.
    const bytes = Buffer.concat([Buffer.from(Array.from({ length: 256 }, (_, index) => index)), Buffer.from("\r\n--fake\r\n\r\n"), Buffer.from([0, 0xff, 0xfe])]);
    const file = join(folder, "report 1.bin");
    writeFileSync(file, bytes);

    const page = await openBootedPage(browser.context, host);
    const editor = page.locator("[data-request-editor]");
    await editor.waitFor();
    await editor.getByLabel("Method").selectOption("POST");
    await editor.getByLabel("URL", { exact: true }).fill(`${origin}/upload`);
    await editor.getByRole("tab", { name: "Body", exact: true }).click();
    await editor.getByLabel("Body type").selectOption("form-data");
    await editor.getByLabel("Field name").first().fill("attachment");
    await editor.getByLabel("Field type").first().selectOption("file");
    await host.queueDialogAnswers([[file]]);
    await editor.getByRole("button", { name: "Select Files" }).click();
    await expect.poll(() => editor.locator("[data-file-list]").innerText()).toContain("report 1.bin");

    await editor.getByRole("button", { name: "Send", exact: true }).click();
    await expect.poll(() => received.filter((entry) => entry.url === "/upload").length, { timeout: 15_000 }).toBe(1);
    const upload = received.find((entry) => entry.url === "/upload")!;
    expect(upload.contentType).toMatch(/^multipart\/form-data;/);
    const parts = multipartParts(upload.contentType, upload.body);
    expect(parts).toHaveLength(1);
    expect(parts[0].headers).toMatch(/content-disposition: form-data; name="attachment"; filename="report 1\.bin"/i);
    expect(parts[0].content.equals(bytes)).toBe(true);
    await page.close();
  });
});
