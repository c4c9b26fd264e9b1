// Uncaught errors of the pages that browser tests open. launchBrowser watches
// every page of its context; page-errors.setup.ts fails the test during which
// one was thrown.

const thrown = [];

/** Records every uncaught error of the pages of `context`, open now or opened later. */
export function watchPageErrors(context) {
  const watch = (page) => page.on("pageerror", (error) => thrown.push(error));
  for (const page of context.pages()) watch(page);
  context.on("page", watch);
}

/** The errors recorded since the last call, one text each; the record starts empty again. */
export function takePageErrors() {
  return thrown.splice(0).map((error) => error.stack || error.message);
}
