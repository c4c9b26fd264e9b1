import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { bootPage } from "./support/page.mjs";
import { folderRow, requestRow } from "./support/rows.mjs";
import { browser, host, startBrowserAndHost, stopBrowserAndHost } from "./support/browser-and-host";

// The collections view over stored rows it did not write itself (parent links
// that loop or point nowhere) and over a file dropped on it that is too large
// to read into the page.

let page: Page;

async function openPage(): Promise<Page> {
  const opened = await browser.context.newPage();
  // Counts every read of a file's or blob's content in the page.
  await opened.addInitScript(() => {
    const counted = window as unknown as { __blobReads: number };
    counted.__blobReads = 0;
    for (const name of ["text", "arrayBuffer", "bytes", "stream"] as const) {
      const original = (Blob.prototype as unknown as Record<string, (...args: unknown[]) => unknown>)[name];
      if (!original) continue;
      (Blob.prototype as unknown as Record<string, unknown>)[name] = function (this: Blob, ...args: unknown[]) {
        counted.__blobReads += 1;
        return original.apply(this, args);
      };
    }
  });
  await bootPage(opened, host);
  return opened;
}

beforeAll(async () => {
  await startBrowserAndHost();
  await (await openPage()).close();
  host.sqlite(
    [
      folderRow("Plain", null, 1000),
      // Ping and Pong are each other's parent; Stray's parent was never stored.
      folderRow("Ping", "Pong", 1000),
      folderRow("Pong", "Ping", 2000),
      folderRow("Stray", "gone", 1000),
      requestRow("plain-request", "Plain"),
      requestRow("looped-request", "Ping"),
      requestRow("stray-request", "Stray"),
    ].join("\n"),
  );
  page = await openPage();
  await page.locator("[data-folder-name]", { hasText: /^Plain$/ }).waitFor();
});

afterAll(async () => {
  await stopBrowserAndHost();
});

describe("stored parent links that loop or lead nowhere", () => {
  it("renders the tree without the folders that cannot be reached from a collection", async () => {
    const rows = await page.locator("[data-tree-row]").evaluateAll((found) => found.map((row) => row.getAttribute("data-tree-row")));
    expect(rows).toEqual(["folder:Plain"]);
  });

  it("lists their requests in a search with a path that ends where the chain breaks, and opens one", async () => {
    await page.getByRole("button", { name: "Search requests" }).click();
    await page.getByPlaceholder("Search… or method:QUERY").fill("request");
    const items = page.locator("[data-request-search-item]");
    await expect.poll(() => items.count()).toBe(3);
    const looped = page.locator('[data-request-search-item="looped-request"]');
    const path = (await looped.innerText()).replace(/\s+/g, " ");
    // The walk up from Ping meets Pong, then Ping again, and stops there.
    expect(path).toMatch(/looped-request (Ping \/ Pong|Pong \/ Ping)$/);
    expect((await page.locator('[data-request-search-item="stray-request"]').innerText()).trim()).toMatch(/Stray$/);

    await looped.click();
    await page.getByRole("tablist", { name: "Open tabs" }).getByText("looped-request").waitFor();
    await page.getByPlaceholder("Search… or method:QUERY").fill("");
    await page.getByRole("button", { name: "Search requests" }).click();
    // Nothing was rewritten on the way.
    expect(host.sqlite("SELECT id, parent_id FROM collections ORDER BY id")).toEqual([
      { id: "Ping", parent_id: "Pong" },
      { id: "Plain", parent_id: null },
      { id: "Pong", parent_id: "Ping" },
      { id: "Stray", parent_id: "gone" },
    ]);
  });
});

describe("a file dropped on the tree", () => {
  it("refuses a file over 50 MB with a message, without reading it", async () => {
    const readsBefore = await page.evaluate(() => (window as unknown as { __blobReads: number }).__blobReads);
    await page.evaluate(() => {
      const file = new File([new Uint8Array(50 * 1024 * 1024 + 1)], "huge-collection.json", { type: "application/json" });
      const transfer = new DataTransfer();
      transfer.items.add(file);
      const zone = document.querySelector("[data-tree-root]")!;
      zone.dispatchEvent(new DragEvent("dragover", { bubbles: true, cancelable: true, dataTransfer: transfer }));
      zone.dispatchEvent(new DragEvent("drop", { bubbles: true, cancelable: true, dataTransfer: transfer }));
    });
    const alert = page.locator("[data-tree-root] [role=alert]");
    await expect.poll(() => alert.textContent()).toContain('"huge-collection.json" is too large to import (more than 50 MB).');
    expect(await page.evaluate(() => (window as unknown as { __blobReads: number }).__blobReads)).toBe(readsBefore);

    await alert.getByRole("button", { name: "Dismiss" }).click();
    await alert.waitFor({ state: "detached" });
  });
});
