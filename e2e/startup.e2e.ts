import { describe, expect, it } from "vitest";
import { bootPage } from "./support/page.mjs";
import { browser, host, useBrowserAndHost } from "./support/browser-and-host";

useBrowserAndHost();

describe("the start-up page", () => {
  it("boots behind the splash, stepping its status line, then removes the splash", async () => {
    const page = await browser.context.newPage();
    try {
      // Records every text the status line shows, from the first parse on.
      await page.addInitScript(() => {
        const seen: string[] = [];
        (window as unknown as { statusTexts: string[] }).statusTexts = seen;
        const observer = new MutationObserver(() => {
          const text = document.getElementById("app-splash-status")?.textContent;
          if (text && seen[seen.length - 1] !== text) seen.push(text);
        });
        observer.observe(document, { childList: true, subtree: true, characterData: true });
      });

      await bootPage(page, host);

      const texts = await page.evaluate(() => (window as unknown as { statusTexts: string[] }).statusTexts);
      expect(texts).toEqual(["Starting up…", "Loading workspace…", "Almost ready…"]);
      await expect(page.locator("#root > .app-shell-enter.h-full").count()).resolves.toBe(1);
    } finally {
      await page.close();
    }
  });

  it("themes the body from the style sheet's tokens, light by default and dark under .dark", async () => {
    const page = await browser.context.newPage();
    try {
      await page.emulateMedia({ colorScheme: "light" });
      await bootPage(page, host);

      const styles = await page.evaluate(() => {
        // What the browser makes of a colour written as the tokens write it.
        const resolve = (colour: string) => {
          const probe = document.createElement("div");
          probe.style.backgroundColor = colour;
          document.body.append(probe);
          const value = getComputedStyle(probe).backgroundColor;
          probe.remove();
          return value;
        };
        const badge = document.createElement("span");
        badge.className = "method-delete";
        document.body.append(badge);

        const html = document.documentElement;
        html.classList.remove("dark");
        const light = { body: getComputedStyle(document.body).backgroundColor, badge: getComputedStyle(badge).color };
        html.classList.add("dark");
        const dark = { body: getComputedStyle(document.body).backgroundColor, badge: getComputedStyle(badge).color };
        return {
          light,
          dark,
          expectedLight: resolve("oklch(100% 0 0)"),
          expectedDark: resolve("oklch(14.5% 0 0)"),
          bodyOverflow: getComputedStyle(document.body).overflow,
          rootHeight: document.getElementById("root")!.getBoundingClientRect().height,
          windowHeight: window.innerHeight,
        };
      });

      expect(styles.dark.body).toBe(styles.expectedDark);
      expect(styles.light.body).toBe(styles.expectedLight);
      expect(styles.dark.body).not.toBe(styles.light.body);
      // Method colours do not change with the theme.
      expect(styles.light.badge).toBe("rgb(239, 68, 68)");
      expect(styles.dark.badge).toBe("rgb(239, 68, 68)");
      // The body never scrolls down; narrower than the page's least width it scrolls sideways.
      expect(styles.bodyOverflow).toBe("auto hidden");
      expect(styles.rootHeight).toBe(styles.windowHeight);
    } finally {
      await page.close();
    }
  });

  it("shows the splash from the page alone before any script runs, still under reduced motion", async () => {
    for (const reducedMotion of ["no-preference", "reduce"] as const) {
      const page = await browser.context.newPage();
      try {
        await page.emulateMedia({ reducedMotion });
        // The module script never arrives, as while the large bundle still loads.
        await page.route("**/*.js", (route) => route.abort());
        await page.goto(host.pageUrl());
        const splash = await page.evaluate(() => {
          const element = document.getElementById("app-splash")!;
          const sun = element.querySelector<HTMLImageElement>("img.sun")!;
          return {
            status: document.getElementById("app-splash-status")!.textContent,
            busy: element.getAttribute("aria-busy"),
            background: getComputedStyle(element).backgroundColor,
            sunAnimation: getComputedStyle(sun).animationName,
            sunDuration: getComputedStyle(sun).animationDuration,
            sunLoaded: sun.complete && sun.naturalWidth > 0,
            markLoaded: (() => {
              const mark = element.querySelector<HTMLImageElement>("img.korvane")!;
              return mark.complete && mark.naturalWidth > 0;
            })(),
            rootChildren: document.getElementById("root")!.childElementCount,
          };
        });
        expect(splash.status).toBe("Starting up…");
        expect(splash.busy).toBe("true");
        expect(splash.background).toBe("rgb(10, 10, 10)");
        expect(splash.sunLoaded && splash.markLoaded).toBe(true);
        expect(splash.rootChildren).toBe(0);
        if (reducedMotion === "reduce") {
          expect(splash.sunAnimation).toBe("none");
        } else {
          expect(splash.sunAnimation).toBe("splash-sun");
          expect(splash.sunDuration).toBe("8s");
        }
      } finally {
        await page.close();
      }
    }
  });
});
