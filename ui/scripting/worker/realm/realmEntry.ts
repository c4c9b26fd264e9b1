// The code a script realm starts with: the script API and the globals scripts
// may use, over the host functions the worker handed in. Each realm serves one
// execution and is then thrown away, so nothing a script changes here reaches
// another execution.
import type { ScriptContext, SendRequestResult } from "../../protocol";
import { executeScript } from "../executeScript";
import { resultText } from "../intrinsics";
import type { MissingMemberNaming } from "../missingMember";
import type { createApiParts } from "../scriptApiParts";
import type { installGlobals } from "./globals";
import { takeHost } from "./realmHost";

const host = takeHost();
// Taken before any script runs: a script may replace the realm's JSON, but not what reads its input.
const { parse } = JSON;
// Likewise the realm's function constructor, which compiles our own code made on first use.
const RealmFunction = Function;
const scope = globalThis as Record<string, unknown>;

const GLOBAL_NAMES = [
  "URL", "URLSearchParams", "TextEncoder", "TextDecoder", "crypto", "DOMException", "AbortController", "AbortSignal",
  "Headers", "Response", "fetch", "setTimeout", "clearTimeout",
] as const;
let timers: ReturnType<typeof installGlobals> | null = null;

/**
 * Compiles one of our own scripts that a realm makes only on first use. The
 * worker hands its text over only then: even as a string inside this realm's
 * source, it would lengthen every realm's compile.
 */
function compileLazy<T>(name: "globals" | "apiParts" | "missingMember"): T {
  const source = parse(host.lazySource(name) as string) as string;
  return RealmFunction(`${source}\nreturn korvaneRealm;`)() as T;
}

function ensureGlobals(): ReturnType<typeof installGlobals> {
  if (timers) return timers;
  for (const name of GLOBAL_NAMES) delete scope[name];
  timers = compileLazy<{ installGlobals: typeof installGlobals }>("globals").installGlobals(host, scope);
  return timers;
}

// Each global stands as an accessor until first reached; then they are all made at once.
for (const name of GLOBAL_NAMES) {
  Object.defineProperty(scope, name, {
    configurable: true,
    enumerable: false,
    get: () => {
      ensureGlobals();
      return scope[name];
    },
    set: (value: unknown) => {
      ensureGlobals();
      scope[name] = value;
    },
  });
}
Object.defineProperty(scope, "performance", {
  value: Object.freeze({ now: () => host.now() as number }),
  configurable: true,
  writable: true,
});

function evaluate(source: string, names: Record<string, unknown>): unknown {
  const keys = Object.keys(names);
  // The realm's own function constructor: the script is compiled here, inside the realm.
  const make = RealmFunction(...keys, `"use strict";\nreturn ${source}`) as (...values: unknown[]) => unknown;
  return make(...keys.map((key) => names[key]));
}

function failure(error: unknown): [string, string] {
  const { message, stack } = (error ?? {}) as { message?: unknown; stack?: unknown };
  return [typeof message === "string" ? message : "Script worker failed", typeof stack === "string" ? stack : ""];
}

scope.__realm = {
  // Texts cross as JSON: the engine would cut a raw string at its first NUL.
  run(scriptText: string, contextText: string) {
    const script = parse(scriptText) as string;
    const context = parse(contextText) as ScriptContext;
    // Awaited rather than chained with then, which the script may replace.
    void (async () => {
      let text: string;
      try {
        const result = await executeScript(script, context, {
          postLog: (entry) => host.log(resultText(entry)),
          sendRequest: async (spec) => parse((await host.sendRequest(resultText(spec))) as string) as SendRequestResult,
          evaluate,
          newId: () => host.g_random_uuid() as string,
          loadApiParts: () => compileLazy<{ createApiParts: typeof createApiParts }>("apiParts").createApiParts,
          loadMissingMemberNaming: () => compileLazy<MissingMemberNaming>("missingMember"),
        });
        text = resultText(result);
      } catch (error) {
        host.fail(resultText(failure(error)));
        return;
      }
      host.complete(text);
    })();
  },
  timer(id: number) {
    timers?.fireTimer(id);
  },
};
