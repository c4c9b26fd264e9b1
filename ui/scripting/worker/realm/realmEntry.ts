// The code a script realm starts with: the script API and the globals scripts
// may use, over the host functions the worker handed in. Each realm serves one
// execution and is then thrown away, so nothing a script changes here reaches
// another execution.
import type { ScriptContext, SendRequestResult } from "../../protocol";
import { executeScript } from "../executeScript";
import { installGlobals } from "./globals";
import { takeHost } from "./realmHost";

const host = takeHost();
// Taken before any script runs: a script may replace the realm's JSON, but not what reports its result.
const { stringify, parse } = JSON;
const scope = globalThis as Record<string, unknown>;
const timers = installGlobals(host, scope);
Object.defineProperty(scope, "performance", {
  value: Object.freeze({ now: () => host.now() as number }),
  configurable: true,
  writable: true,
});

function evaluate(source: string, names: Record<string, unknown>): unknown {
  const keys = Object.keys(names);
  // The realm's own function constructor: the script is compiled here, inside the realm.
  const make = Function(...keys, `"use strict";\nreturn ${source}`) as (...values: unknown[]) => unknown;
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
    executeScript(script, context, {
      postLog: (entry) => host.log(stringify(entry)),
      sendRequest: async (spec) => parse((await host.sendRequest(stringify(spec))) as string) as SendRequestResult,
      evaluate,
    }).then(
      (result) => {
        let text: string;
        try {
          text = stringify(result);
        } catch (error) {
          host.fail(stringify(failure(error)));
          return;
        }
        host.complete(text);
      },
      (error: unknown) => host.fail(stringify(failure(error))),
    );
  },
  timer(id: number) {
    timers.fireTimer(id);
  },
};
