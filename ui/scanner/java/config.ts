// The context path and servlet path of a Spring application, read from its
// properties and YAML files with line rules and patterns, not a YAML reader.

export interface ServletPathValues {
  contextPath?: string;
  servletPath?: string;
}

export function parseApplicationProperties(text: string): ServletPathValues {
  const values: ServletPathValues = {};
  for (const raw of text.split("\n")) {
    const line = raw.trim();
    if (line === "" || line.startsWith("#") || line.startsWith("!")) continue;
    const equals = line.indexOf("=");
    if (equals === -1) continue;
    const key = line.slice(0, equals).trim();
    const value = line.slice(equals + 1).trim();
    if (key === "server.servlet.context-path") values.contextPath = value;
    if (key === "spring.mvc.servlet.path") values.servletPath = value;
  }
  return values;
}

/**
 * A key nested under sections: the top key anywhere in a line with only
 * blanks after it up to the line feed, then lines that begin with a space or
 * tab, among them each section key indented and alone on its line, in
 * order, and at last the value key. Indentation depth is not compared.
 */
interface NestedKey {
  top: string;
  /** A line (without its line feed) that holds only the section key, and that key as written. */
  sections: readonly { line: RegExp; key: string }[];
  /** The indented value key and its value, matched where a line starts. */
  value: RegExp;
  /** The value key as written: a line without it cannot hold the value. */
  valueKey: string;
}

// Written as the pattern
// server:\s*\n(?:[ \t]+[^\n]*\n)*?[ \t]+servlet:\s*\n(?:[ \t]+[^\n]*\n)*?[ \t]+context-path:\s*["']?([^\s"'#]+)
// and its spring/mvc/servlet/path sibling would give; see nestedValue.
const CONTEXT_PATH_KEY: NestedKey = { top: "server:", sections: [{ line: /^[ \t]+servlet:\s*$/, key: "servlet:" }], value: /[ \t]+context-path:\s*["']?([^\s"'#]+)/y, valueKey: "context-path:" };
const SERVLET_PATH_KEY: NestedKey = {
  top: "spring:",
  sections: [
    { line: /^[ \t]+mvc:\s*$/, key: "mvc:" },
    { line: /^[ \t]+servlet:\s*$/, key: "servlet:" },
  ],
  value: /[ \t]+path:\s*["']?([^\s"'#]+)/y,
  valueKey: "path:",
};

/**
 * The value the nested pattern captures, found line by line. The pattern's
 * lines of blanks after a key (`\s*\n`) and its lazy runs of indented lines
 * can split a block many ways, and it backtracks through all of them when a
 * key is missing; here each line is looked at once per level, from the last
 * line up: `found[level][line]` is what the rest of the pattern captures when
 * it starts at that line.
 */
function nestedValue(text: string, key: NestedKey): string | undefined {
  const lines = text.split("\n");
  const count = lines.length;
  const starts: number[] = [];
  for (let index = 0, offset = 0; index < count; offset += lines[index].length + 1, index++) starts.push(offset);
  const endsWithFeed = (line: number) => line < count - 1;
  const isIndented = (line: number) => lines[line].startsWith(" ") || lines[line].startsWith("\t");
  const isFiller = (line: number) => isIndented(line) && endsWithFeed(line);
  const isBlank = (line: number) => endsWithFeed(line) && /^\s*$/.test(lines[line]);
  // afterBlanks[line]: the first line at or after it that is not a blank line with a feed.
  const afterBlanks = new Int32Array(count + 1);
  afterBlanks[count] = count;
  for (let line = count - 1; line >= 0; line--) afterBlanks[line] = isBlank(line) ? afterBlanks[line + 1] : line;

  const levels = key.sections.length;
  // Filled from the end, so each row is made whole first: a row with holes written backwards turns slow.
  const found: (string | undefined)[][] = Array.from({ length: levels + 1 }, () => new Array<string | undefined>(count + 1).fill(undefined));
  for (let line = count - 1; line >= 0; line--) {
    let value: string | undefined;
    if (lines[line].includes(key.valueKey)) {
      key.value.lastIndex = starts[line];
      value = key.value.exec(text)?.[1];
    }
    found[levels][line] = value ?? (isFiller(line) ? found[levels][line + 1] : undefined);
  }
  for (let level = levels - 1; level >= 0; level--) {
    for (let line = count - 1; line >= 0; line--) {
      const section = key.sections[level];
      const isSection = endsWithFeed(line) && lines[line].includes(section.key) && section.line.test(lines[line]);
      const rest = isSection ? found[level + 1][afterBlanks[line + 1]] : undefined;
      found[level][line] = rest ?? (isFiller(line) ? found[level][line + 1] : undefined);
    }
  }
  for (let line = 0; line < count - 1; line++) {
    const at = lines[line].lastIndexOf(key.top);
    if (at === -1 || !/^\s*$/.test(lines[line].slice(at + key.top.length))) continue;
    const value = found[0][afterBlanks[line + 1]];
    if (value !== undefined) return value;
  }
  return undefined;
}

export function parseApplicationYaml(text: string): ServletPathValues {
  const values: ServletPathValues = {};
  const contextPath = nestedValue(text, CONTEXT_PATH_KEY) ?? /context-path:\s*["']?([^\s"'#]+)/.exec(text)?.[1];
  const servletPath = nestedValue(text, SERVLET_PATH_KEY) ?? /spring\.mvc\.servlet\.path:\s*["']?([^\s"'#]+)/.exec(text)?.[1];
  if (contextPath !== undefined) values.contextPath = contextPath;
  if (servletPath !== undefined) values.servletPath = servletPath;
  return values;
}
