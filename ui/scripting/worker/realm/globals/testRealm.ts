// A realm for the globals' tests: `run` evaluates a snippet as the body of an
// async function and reports its JSON result, or the error it threw.
import { takeHost } from "../realmHost";
import { installGlobals } from "./index";

const host = takeHost();
const timers = installGlobals(host, globalThis);

function describe(error: unknown) {
  if (error !== null && typeof error === "object") {
    const { name, message, constructor } = error as { name?: unknown; message?: unknown; constructor?: { name?: unknown } };
    return { name, message, type: constructor?.name, isError: error instanceof Error };
  }
  return { thrown: error };
}

(globalThis as Record<string, unknown>).__realm = {
  run(code: string) {
    const snippet = (0, eval)(`(async () => {\n${code}\n})`) as () => Promise<unknown>;
    snippet().then(
      (value) => host.report(JSON.stringify({ value })),
      (error: unknown) => host.report(JSON.stringify({ error: describe(error) })),
    );
  },
  timer(id: number) {
    timers.fireTimer(id);
  },
};
