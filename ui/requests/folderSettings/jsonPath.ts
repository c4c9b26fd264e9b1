// The extractor expressions of post-response variables: a dotted path with
// optional [n] indices, rooted at an optional "$".

const INDEXED_SEGMENT = /^([^[\]]+)((?:\[\d+\])+)$/;
const DIGITS = /^\d+$/;

function splitPath(path: string): string[] {
  const segments: string[] = [];
  for (const segment of path.split(".")) {
    const indexed = INDEXED_SEGMENT.exec(segment);
    if (!indexed) {
      segments.push(segment);
      continue;
    }
    segments.push(indexed[1]);
    for (const index of indexed[2].matchAll(/\[(\d+)\]/g)) segments.push(index[1]);
  }
  return segments;
}

// "$.a", "$a" and "a" all name the member a.
function stripRoot(expression: string): string {
  if (!expression.startsWith("$")) return expression;
  const rest = expression.slice(1);
  return rest.startsWith(".") ? rest.slice(1) : rest;
}

const asText = (value: unknown): string => (typeof value === "string" ? value : JSON.stringify(value));

// Own enumerable members only: an array's length or an object's prototype are not part of the document.
const hasMember = (container: object, name: string): boolean => Object.prototype.propertyIsEnumerable.call(container, name);

/** The text at `expression` in a JSON body, or undefined when the body is not JSON or the path finds nothing (or null). */
export function evaluateJsonPath(body: string, expression: string): string | undefined {
  const trimmed = expression.trim();
  if (trimmed === "") return undefined;
  let document: unknown;
  try {
    document = JSON.parse(body);
  } catch {
    return undefined;
  }
  const path = stripRoot(trimmed);
  if (path === "") return asText(document);

  let current: unknown = document;
  for (const segment of splitPath(path)) {
    if (current === null || current === undefined) return undefined;
    if (typeof current !== "object") return undefined;
    if (DIGITS.test(segment)) {
      if (!Array.isArray(current)) return undefined;
      current = current[Number(segment)];
      continue;
    }
    current = hasMember(current, segment) ? (current as Record<string, unknown>)[segment] : undefined;
  }
  if (current === null || current === undefined) return undefined;
  return asText(current);
}
