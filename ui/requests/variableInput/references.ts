/** The reference being typed: from its "{{" up to the caret. */
export interface OpenReference {
  openStart: number;
  queryStart: number;
  query: string;
  caret: number;
  /** The caret, or past a "}}" that follows it directly. */
  replaceEnd: number;
}

export interface VariableSegment {
  type: "text" | "variable";
  /** The piece as written, braces included for a variable. */
  text: string;
  /** Variables only: the trimmed name. */
  name?: string;
  start: number;
  end: number;
}

export function findOpenReference(text: string, caret: number): OpenReference | null {
  if (!Number.isInteger(caret) || caret < 0 || caret > text.length) return null;
  const before = text.slice(0, caret);
  const openStart = before.lastIndexOf("{{");
  if (openStart < 0) return null;
  const queryStart = openStart + 2;
  const query = before.slice(queryStart);
  if (query.includes("}}") || query.includes("{") || /[\r\n]/.test(query)) return null;
  const replaceEnd = text.slice(caret, caret + 2) === "}}" ? caret + 2 : caret;
  return { openStart, queryStart, query, caret, replaceEnd };
}

/** The text with the open reference replaced by the complete one, and the caret after its closing braces. */
export function insertVariableReference(text: string, reference: OpenReference, entry: { name: string }): { text: string; caret: number } {
  const inserted = `{{${entry.name}}}`;
  return {
    text: text.slice(0, reference.openStart) + inserted + text.slice(reference.replaceEnd),
    caret: reference.openStart + inserted.length,
  };
}

// The same pattern as substitution uses, so what is coloured is what a send replaces.
const REFERENCE = /\{\{([^{}]+)\}\}/g;

export function splitVariableSegments(text: string): VariableSegment[] {
  const segments: VariableSegment[] = [];
  let last = 0;
  for (const match of text.matchAll(REFERENCE)) {
    const start = match.index;
    if (start > last) segments.push({ type: "text", text: text.slice(last, start), start: last, end: start });
    const end = start + match[0].length;
    segments.push({ type: "variable", text: match[0], name: match[1].trim(), start, end });
    last = end;
  }
  if (last < text.length) segments.push({ type: "text", text: text.slice(last), start: last, end: text.length });
  return segments;
}
