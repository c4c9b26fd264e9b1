import { afterAll, afterEach } from "vitest";
import { takePageErrors } from "./page-errors.mjs";

// A page that throws an uncaught error fails the browser test it happened in,
// whatever that test checks; one thrown after the last test fails the file.
function failOnPageErrors(when: string) {
  const errors = takePageErrors();
  if (errors.length > 0) throw new Error(`uncaught page errors ${when} (${errors.length}):\n${errors.join("\n\n")}`);
}

afterEach(() => failOnPageErrors("during this test"));
afterAll(() => failOnPageErrors("after the last test"));
