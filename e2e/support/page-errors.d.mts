import type { BrowserContext } from "playwright-core";

/** Records every uncaught error of the pages of `context`, open now or opened later. */
export function watchPageErrors(context: BrowserContext): void;

/** The errors recorded since the last call, one text each; the record starts empty again. */
export function takePageErrors(): string[];
