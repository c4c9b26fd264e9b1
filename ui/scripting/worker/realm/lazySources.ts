// Our own scripts that a realm compiles only on first use, handed to it on
// request as JSON text: the engine would cut a raw string at its first NUL.
import missingMemberSource from "../missingMember?realm-source";
import apiPartsSource from "../scriptApiParts?realm-source";
import globalsSource from "./globals/lazyEntry?realm-source";

const texts = new Map([
  ["globals", JSON.stringify(globalsSource)],
  ["apiParts", JSON.stringify(apiPartsSource)],
  ["missingMember", JSON.stringify(missingMemberSource)],
]);

export function lazySourceText(name: unknown): string | null {
  return texts.get(String(name)) ?? null;
}
