// Opening the page of a `korvane --serve` host and waiting for its boot.

/** Waits until the splash is gone: the page has read its store and shows its layout. */
export function waitForBoot(page, { timeout = 15_000 } = {}) {
  return page.locator("#app-splash").waitFor({ state: "detached", timeout });
}

/** Loads the host's page (with `query` after the token) into `page` and waits for its boot. */
export async function bootPage(page, host, { query = "", timeout } = {}) {
  await page.goto(host.pageUrl(query));
  await waitForBoot(page, { timeout });
}

/** A new page in `context`, booted; `prepare` runs before the page loads (listeners, init scripts). */
export async function openBootedPage(context, host, { prepare, ...options } = {}) {
  const page = await context.newPage();
  await prepare?.(page);
  await bootPage(page, host, options);
  return page;
}

/** Opens the saved request `name` of the collection `folderId` from the tree, and waits until the editor shows it. */
export async function openSavedRequest(page, folderId, name) {
  const folder = page.locator(`[data-tree-row="folder:${folderId}"]`);
  await folder.waitFor();
  const chevron = folder.getByRole("button", { name: "Expand folder" });
  if (await chevron.count()) await chevron.click();
  await page.locator("[data-request-row]", { hasText: name }).first().click();
  await page.waitForFunction((wanted) => document.querySelector('[data-request-editor] input[aria-label="URL"]')?.value.includes(wanted), `/${name}`);
}
