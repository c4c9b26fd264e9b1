// Names the script API member a failed call reached for, so a script written
// for another runner learns what is missing rather than "not a function".

export { isMissingMemberMessage } from "./missingMemberMessage";

const API_NAMES = new Set(["pm", "zv", "korvane", "bru", "res"]);

// A member chain off an API name that ends in a call: pm.response.headers.get(
const CALL_CHAIN = /(?<![\w$.])([A-Za-z_$][\w$]*)((?:\s*\.\s*[A-Za-z_$][\w$]*)+)\s*\(/g;

/** Where in the script (line from 1, column) an error's stack says it was thrown; nothing when it does not say. */
export function scriptPosition(stack: string | undefined): { line: number; column: number } | undefined {
  if (typeof stack !== "string") return undefined;
  const frames = [...stack.matchAll(/at (\S+) \(<input>:(\d+):(\d+)\)/g)];
  // The outermost frame of the script's text is the call of the function that wraps it, on its first line.
  const wrapper = frames.findLast((frame) => frame[1] === "anonymous");
  if (frames.length < 2 || !wrapper || frames[0] === wrapper) return undefined;
  return { line: Number(frames[0][2]) - Number(wrapper[2]), column: Number(frames[0][3]) };
}

/**
 * The member chain of the script, off one of the API's names, that names
 * something the API does not have ("pm.response.headers.get"), or nothing:
 * the last such call at or before the position the error came from, else the
 * first in the script when the position is unknown. A member the API has but
 * that is empty here (`pm.response` before the response) is not reported: it
 * is part of the API.
 */
export function missingApiMember(script: string, names: Readonly<Record<string, unknown>>, at?: { line: number; column: number }): string | undefined {
  let found: string | undefined;
  for (const match of script.matchAll(CALL_CHAIN)) {
    if (!API_NAMES.has(match[1])) continue;
    if (at) {
      const before = script.slice(0, match.index);
      const line = before.split("\n").length;
      const column = match.index - before.lastIndexOf("\n");
      if (line !== at.line || column > at.column) continue;
    }
    const missing = missingIn(match, names);
    if (missing && !at) return missing;
    if (missing) found = missing;
  }
  return found;
}

// The first member of the chain that its object lacks, written as the chain up to it.
function missingIn(match: RegExpMatchArray, names: Readonly<Record<string, unknown>>): string | undefined {
  let value: unknown = names[match[1]];
  let path = match[1];
  for (const name of match[2].split(".").map((part) => part.trim()).filter((part) => part !== "")) {
    if ((typeof value !== "object" && typeof value !== "function") || value === null) return undefined;
    path += `.${name}`;
    if (!(name in value)) return path;
    value = (value as Record<string, unknown>)[name];
  }
  return undefined;
}

export const notPartOfApiMessage = (member: string) => `${member} is not part of the script API`;

/** What names a missing member once a failure's message says something was absent. */
export interface MissingMemberNaming {
  missingApiMember: typeof missingApiMember;
  notPartOfApiMessage: typeof notPartOfApiMessage;
  scriptPosition: typeof scriptPosition;
}
