import type { BrowserContext, Page } from "playwright-core";
import type { ServeHost } from "./host.mjs";

export interface BootOptions {
  /** Put after the token in the page's address ("&workspaceId=…"). */
  query?: string;
  /** How long the boot may take, in ms; 15 s unless given. */
  timeout?: number;
}

/** Waits until the splash is gone: the page has read its store and shows its layout. */
export function waitForBoot(page: Page, options?: Pick<BootOptions, "timeout">): Promise<void>;

/** Loads the host's page (with `query` after the token) into `page` and waits for its boot. */
export function bootPage(page: Page, host: Pick<ServeHost, "pageUrl">, options?: BootOptions): Promise<void>;

/** A new page in `context`, booted; `prepare` runs before the page loads (listeners, init scripts). */
export function openBootedPage(
  context: BrowserContext,
  host: Pick<ServeHost, "pageUrl">,
  options?: BootOptions & { prepare?: (page: Page) => unknown },
): Promise<Page>;

/** Opens the saved request `name` of the collection `folderId` from the tree, and waits until the editor shows it. */
export function openSavedRequest(page: Page, folderId: string, name: string): Promise<void>;
