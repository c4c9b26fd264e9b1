import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { bootPage, openBootedPage, waitForBoot } from "./support/page.mjs";
import { browser, host, useBrowserAndHost } from "./support/browser-and-host";

useBrowserAndHost();

/** The theme in the settings row of the host's database. */
function storedTheme(): unknown {
  const rows = host.sqlite("SELECT value_json FROM settings");
  return rows.length === 1 ? (JSON.parse(rows[0].value_json as string) as { theme?: unknown }).theme : undefined;
}

/** Opens the page and waits until the splash is gone and the layout shows. */
async function openBooted(): Promise<Page> {
  const page = await openBootedPage(browser.context, host);
  await page.getByRole("tablist", { name: "Open tabs" }).waitFor();
  return page;
}

const stripTabs = (page: Page) => page.locator("[data-tab-id]");
const tabTitles = (page: Page) => stripTabs(page).evaluateAll((tabs) => tabs.map((tab) => tab.querySelector("span + span")?.textContent ?? ""));
const activeTabIndex = (page: Page) =>
  stripTabs(page).evaluateAll((tabs) => tabs.findIndex((tab) => tab.getAttribute("aria-selected") === "true"));

describe("the main window", () => {
  it("boots behind the splash into the main layout with its title bar, tab strip and status bar", async () => {
    const page = await browser.context.newPage();
    try {
      await page.addInitScript(() => {
        const seen: string[] = [];
        (window as unknown as { statusTexts: string[] }).statusTexts = seen;
        new MutationObserver(() => {
          const text = document.getElementById("app-splash-status")?.textContent;
          if (text && seen[seen.length - 1] !== text) seen.push(text);
        }).observe(document, { childList: true, subtree: true, characterData: true });
      });
      const errors: string[] = [];
      page.on("pageerror", (error) => errors.push(error.message));
      await bootPage(page, host);

      expect(await page.evaluate(() => (window as unknown as { statusTexts: string[] }).statusTexts)).toEqual([
        "Starting up…",
        "Loading workspace…",
        "Almost ready…",
      ]);
      const shell = page.locator("#root > .app-shell-enter.h-full");
      await expect(shell.locator("header").count()).resolves.toBe(1);
      await expect(shell.locator("footer").getByText("v0.1.1").count()).resolves.toBe(1);
      // The bootstrap picked the seeded workspace and titled the window after it.
      await page.getByTitle("Workspace: Personal").waitFor();
      expect(await page.title()).toBe("Korvane — Personal");
      expect(await tabTitles(page)).toEqual(["Untitled Request"]);
      // Inside the host the window buttons are drawn.
      for (const name of ["Minimize", "Maximize", "Close"]) await expect(page.getByRole("button", { name, exact: true }).count()).resolves.toBe(1);
      // The sidebar group starts at its default of 288 pixels.
      const sidebar = await page.locator('[id="sidebar"]').boundingBox();
      expect(Math.round(sidebar!.width)).toBe(288);
      await page.screenshot({ path: process.env.KORVANE_SHELL_SCREENSHOT || "/tmp/korvane-shell-booted.png" });
      expect(errors).toEqual([]);
    } finally {
      await page.close();
    }
  });

  it("opens a tab with Ctrl+N, cycles with Ctrl+Tab both ways and wraps at the ends", async () => {
    const page = await openBooted();
    try {
      await page.keyboard.press("Control+n");
      await page.keyboard.press("Control+N");
      await expect(stripTabs(page).count()).resolves.toBe(3);
      expect(await activeTabIndex(page)).toBe(2);

      await page.keyboard.press("Control+Tab");
      expect(await activeTabIndex(page)).toBe(0);
      await page.keyboard.press("Control+Shift+Tab");
      expect(await activeTabIndex(page)).toBe(2);
      await page.keyboard.press("Control+Shift+Tab");
      expect(await activeTabIndex(page)).toBe(1);
    } finally {
      await page.close();
    }
  });

  it("ignores Ctrl+W inside a text field and closes the active tab outside one", async () => {
    const page = await openBooted();
    try {
      await page.keyboard.press("Control+n");
      await expect(stripTabs(page).count()).resolves.toBe(2);

      // The tab's title field is a text field of the page.
      await stripTabs(page).nth(1).getByText("Untitled Request").dblclick();
      const field = page.getByRole("textbox", { name: "Tab title" });
      await field.waitFor();
      await field.press("Control+w");
      await expect(stripTabs(page).count()).resolves.toBe(2);
      await field.press("Escape");
      await field.waitFor({ state: "detached" });

      await page.locator("body").press("Control+w");
      await expect(stripTabs(page).count()).resolves.toBe(1);
    } finally {
      await page.close();
    }
  });

  it("closes tabs by their close button and middle click; the last close leaves one Untitled Request", async () => {
    const page = await openBooted();
    try {
      await page.getByRole("button", { name: "New request" }).click();
      await page.getByRole("button", { name: "New request" }).click();
      await expect(stripTabs(page).count()).resolves.toBe(3);
      const ids = await stripTabs(page).evaluateAll((tabs) => tabs.map((tab) => tab.getAttribute("data-tab-id")));

      // Closing the active last tab activates its left neighbour.
      await stripTabs(page).nth(2).getByRole("button", { name: "Close tab" }).click();
      expect(await stripTabs(page).evaluateAll((tabs) => tabs.map((tab) => tab.getAttribute("data-tab-id")))).toEqual(ids.slice(0, 2));
      expect(await activeTabIndex(page)).toBe(1);

      await stripTabs(page).nth(0).click({ button: "middle" });
      await expect(stripTabs(page).count()).resolves.toBe(1);

      await page.locator("body").press("Control+w");
      await expect(stripTabs(page).count()).resolves.toBe(1);
      const [fresh] = await stripTabs(page).evaluateAll((tabs) => tabs.map((tab) => tab.getAttribute("data-tab-id")));
      expect(ids).not.toContain(fresh);
      expect(await tabTitles(page)).toEqual(["Untitled Request"]);
      expect(await activeTabIndex(page)).toBe(0);
    } finally {
      await page.close();
    }
  });

  it("renames a tab by double-click: blank gives Untitled Request and marks it unsaved", async () => {
    const page = await openBooted();
    try {
      await stripTabs(page).first().getByText("Untitled Request").dblclick();
      const field = page.getByRole("textbox", { name: "Tab title" });
      await field.fill("Users list");
      await field.press("Enter");
      expect(await tabTitles(page)).toEqual(["Users list"]);
      await stripTabs(page).first().getByTitle("Unsaved changes").waitFor();

      await stripTabs(page).first().getByText("Users list").dblclick();
      await field.fill("   ");
      await field.press("Enter");
      expect(await tabTitles(page)).toEqual(["Untitled Request"]);
    } finally {
      await page.close();
    }
  });

  it("falls back to the remembered workspace when the URL names none, and to the defaults for unreadable panel sizes", async () => {
    const page = await browser.context.newPage();
    try {
      await page.addInitScript(() => localStorage.setItem("korvane-panels:korvane-sidebar:sidebar:main", "{not json"));
      await bootPage(page, host, { query: "&workspaceId=no-such-workspace" });
      await page.getByTitle("Workspace: Personal").waitFor();
      const sidebar = await page.locator('[id="sidebar"]').first().boundingBox();
      expect(Math.round(sidebar!.width)).toBe(288);
    } finally {
      await page.evaluate(() => localStorage.clear()).catch(() => {});
      await page.close();
    }
  });

  it("remembers a dragged sidebar width across a reload", async () => {
    const page = await openBooted();
    try {
      const sidebar = page.locator('[id="sidebar"]');
      const before = (await sidebar.boundingBox())!;
      const handle = (await page.locator('[data-separator]').first().boundingBox())!;
      await page.mouse.move(handle.x + handle.width / 2, handle.y + handle.height / 2);
      await page.mouse.down();
      await page.mouse.move(handle.x + 120, handle.y + handle.height / 2, { steps: 8 });
      await page.mouse.up();
      const dragged = (await sidebar.boundingBox())!.width;
      expect(dragged).toBeGreaterThan(before.width + 60);
      await expect
        .poll(() => page.evaluate(() => localStorage.getItem("korvane-panels:korvane-sidebar:sidebar:main")))
        .not.toBeNull();

      await page.reload();
      await waitForBoot(page);
      await page.getByRole("tablist", { name: "Open tabs" }).waitFor();
      expect(Math.abs((await page.locator('[id="sidebar"]').boundingBox())!.width - dragged)).toBeLessThan(2);
    } finally {
      await page.evaluate(() => localStorage.removeItem("korvane-panels:korvane-sidebar:sidebar:main")).catch(() => {});
      await page.close();
    }
  });

  it("collapses the sidebar to the narrow activity bar from the title bar", async () => {
    const page = await openBooted();
    try {
      await page.getByRole("button", { name: "Toggle sidebar" }).click();
      const bar = page.getByRole("navigation", { name: "Activity bar" });
      expect(Math.round((await bar.boundingBox())!.width)).toBe(48);
      await page.getByRole("button", { name: "Expand sidebar" }).click();
      await page.locator('[id="sidebar"]').waitFor();
    } finally {
      await page.close();
    }
  });

  it("switches the theme from the status bar and stores it in the settings", async () => {
    const page = await browser.context.newPage();
    try {
      await page.emulateMedia({ colorScheme: "light" });
      await bootPage(page, host);
      expect(await page.evaluate(() => document.documentElement.classList.contains("dark"))).toBe(false);
      await page.getByRole("button", { name: "Switch to dark mode" }).click();
      await page.getByRole("button", { name: "Switch to light mode" }).waitFor();
      expect(await page.evaluate(() => document.documentElement.classList.contains("dark"))).toBe(true);
      await expect.poll(() => storedTheme()).toBe("dark");
    } finally {
      await page.close();
    }
  });

  it("opens the tools panel from the status bar and closes it again", async () => {
    const page = await openBooted();
    try {
      await page.getByRole("button", { name: "Toggle tools panel (Console, Network, Performance, Terminal)" }).click();
      const tools = page.getByRole("tablist", { name: "Tools panel" });
      await tools.waitFor();
      await page.locator("#tools-tab-terminal").click();
      await page.getByText("No terminal session selected").waitFor();
      await page.getByRole("button", { name: "Close tools panel" }).click();
      await tools.waitFor({ state: "detached" });
    } finally {
      await page.close();
    }
  });
});

describe("the page in a plain browser", () => {
  it("boots without the host, draws no window buttons and throws nothing", async () => {
    const page = await browser.context.newPage();
    try {
      const errors: string[] = [];
      page.on("pageerror", (error) => errors.push(error.message));
      await page.goto(host.url);
      await waitForBoot(page);
      await page.getByRole("tablist", { name: "Open tabs" }).waitFor();
      for (const name of ["Minimize", "Maximize", "Close"]) await expect(page.getByRole("button", { name, exact: true }).count()).resolves.toBe(0);
      expect(errors).toEqual([]);
    } finally {
      await page.close();
    }
  });
});
