import type { Browser as Chromium, BrowserContext, BrowserContextOptions } from "playwright-core";

export const VIEWPORT: { width: number; height: number };

export interface Browser {
  context: BrowserContext;
  close(): Promise<void>;
}

/** A headless chromium with a fresh profile folder, removed again on close; its pages' uncaught errors are recorded (page-errors.mjs). */
export function launchBrowser(options?: BrowserContextOptions): Promise<Browser>;

/** A headless chromium to open fresh contexts in (`browser.newContext({ viewport: VIEWPORT })`), one per cold run. */
export function launchChromium(): Promise<Chromium>;
