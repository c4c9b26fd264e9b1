// The dependency declarations of Python manifests: requirement lines,
// pyproject.toml tables (PEP 621, PEP 735 groups, Poetry, uv, PDM),
// setup.cfg and setup.py. Read as text by small rules, never run.

export interface Requirement {
  name: string;
  version: string;
}

/** A package name as the dependency map keys it: lower case, without "-" and "_". */
export const normalisePackageName = (name: string): string => name.toLowerCase().replace(/[-_]/g, "");

/**
 * One requirement: a name, optional extras in brackets, an optional version
 * specifier and an optional environment marker after ";", or a direct
 * reference ("name @ url"), which has no version.
 */
export function parseRequirement(text: string): Requirement | undefined {
  const cut = text.split("#")[0].split(";")[0].trim();
  const name = /^[a-zA-Z0-9][a-zA-Z0-9._-]*/.exec(cut)?.[0];
  if (name === undefined) return undefined;
  let rest = cut.slice(name.length).trim();
  if (rest.startsWith("[")) {
    const close = rest.indexOf("]");
    if (close === -1) return undefined;
    rest = rest.slice(close + 1).trim();
  }
  if (rest.startsWith("@")) return { name: normalisePackageName(name), version: "*" };
  if (rest.startsWith("(") && rest.endsWith(")")) rest = rest.slice(1, -1).trim();
  if (rest !== "" && (!"<>=!~".includes(rest[0]) || rest.includes("\n"))) return undefined;
  return { name: normalisePackageName(name), version: rest || "*" };
}

/** The files a requirements file includes with -r or -c, as written. */
export function requirementIncludes(text: string): string[] {
  const included: string[] = [];
  for (const raw of text.split(/\r?\n/)) {
    const match = /^(?:-r|-c|--requirement|--constraint)(?:\s+|=)(\S+)/.exec(raw.trim());
    if (match) included.push(match[1]);
  }
  return included;
}

export function requirementLines(text: string): Requirement[] {
  const found: Requirement[] = [];
  for (const raw of text.split(/\r?\n/)) {
    const line = raw.trim();
    if (line === "" || line.startsWith("#") || line.startsWith("-")) continue;
    const parsed = parseRequirement(line);
    if (parsed) found.push(parsed);
  }
  return found;
}

// ---- a small TOML reader: tables, keys and the values the manifests use

type TomlValue = string | number | boolean | TomlValue[] | { [key: string]: TomlValue };

interface TomlCursor {
  text: string;
  at: number;
}

function skipBlanks(cursor: TomlCursor, newlines: boolean): void {
  const { text } = cursor;
  while (cursor.at < text.length) {
    const char = text[cursor.at];
    if (char === " " || char === "\t" || char === "\r" || (newlines && char === "\n")) cursor.at++;
    else if (char === "#") {
      const end = text.indexOf("\n", cursor.at);
      cursor.at = end === -1 ? text.length : end;
    } else break;
  }
}

function readString(cursor: TomlCursor): string {
  const { text } = cursor;
  const quote = text[cursor.at];
  const triple = text.startsWith(quote.repeat(3), cursor.at);
  const close = triple ? quote.repeat(3) : quote;
  cursor.at += close.length;
  let value = "";
  while (cursor.at < text.length && !text.startsWith(close, cursor.at)) {
    const char = text[cursor.at];
    if (!triple && char === "\n") break;
    if (quote === '"' && char === "\\") {
      value += text[cursor.at + 1] ?? "";
      cursor.at += 2;
      continue;
    }
    value += char;
    cursor.at++;
  }
  cursor.at += close.length;
  return value;
}

function readValue(cursor: TomlCursor): TomlValue | undefined {
  const { text } = cursor;
  skipBlanks(cursor, false);
  const char = text[cursor.at];
  if (char === '"' || char === "'") return readString(cursor);
  if (char === "[") {
    const items: TomlValue[] = [];
    readDelimited(cursor, "]", () => {
      const item = readValue(cursor);
      if (item !== undefined) items.push(item);
    });
    return items;
  }
  if (char === "{") {
    const table: Record<string, TomlValue> = {};
    readDelimited(cursor, "}", () => {
      const key = readKey(cursor);
      skipBlanks(cursor, false);
      if (key === undefined || text[cursor.at] !== "=") return;
      cursor.at++;
      const value = readValue(cursor);
      if (value !== undefined) table[key] = value;
    });
    return table;
  }
  const bare = /^[^\s,\]}#]+/.exec(text.slice(cursor.at, cursor.at + 200))?.[0];
  if (bare === undefined) return undefined;
  cursor.at += bare.length;
  if (bare === "true" || bare === "false") return bare === "true";
  const number = Number(bare);
  return Number.isFinite(number) ? number : bare;
}

/** Reads the comma-separated items of an array or inline table up to its closing character (or the end of the text). */
function readDelimited(cursor: TomlCursor, close: string, readItem: () => void): void {
  const { text } = cursor;
  cursor.at++;
  for (;;) {
    skipBlanks(cursor, true);
    if (cursor.at >= text.length) return;
    if (text[cursor.at] === close) {
      cursor.at++;
      return;
    }
    if (text[cursor.at] === ",") {
      cursor.at++;
      continue;
    }
    const start = cursor.at;
    readItem();
    if (cursor.at === start) cursor.at++;
  }
}

function readKey(cursor: TomlCursor): string | undefined {
  const parts: string[] = [];
  for (;;) {
    skipBlanks(cursor, false);
    const char = cursor.text[cursor.at];
    if (char === '"' || char === "'") parts.push(readString(cursor));
    else {
      const bare = /^[A-Za-z0-9_-]+/.exec(cursor.text.slice(cursor.at, cursor.at + 200))?.[0];
      if (bare === undefined) break;
      parts.push(bare);
      cursor.at += bare.length;
    }
    skipBlanks(cursor, false);
    if (cursor.text[cursor.at] !== ".") break;
    cursor.at++;
  }
  return parts.length === 0 ? undefined : parts.join(".");
}

/** The tables of a TOML text, by their dotted name, each holding its own keys (dotted keys kept whole). */
export function readTomlTables(text: string): Map<string, Record<string, TomlValue>> {
  const tables = new Map<string, Record<string, TomlValue>>([["", {}]]);
  let current = tables.get("")!;
  const cursor: TomlCursor = { text, at: 0 };
  while (cursor.at < text.length) {
    skipBlanks(cursor, true);
    if (cursor.at >= text.length) break;
    if (text[cursor.at] === "[") {
      const array = text[cursor.at + 1] === "[";
      cursor.at += array ? 2 : 1;
      const name = readKey(cursor) ?? "";
      const end = text.indexOf("\n", cursor.at);
      cursor.at = end === -1 ? text.length : end;
      if (!tables.has(name) || array) tables.set(name, {});
      current = tables.get(name)!;
      continue;
    }
    const lineStart = cursor.at;
    const key = readKey(cursor);
    skipBlanks(cursor, false);
    if (key !== undefined && text[cursor.at] === "=") {
      cursor.at++;
      const value = readValue(cursor);
      if (value !== undefined) current[key] = value;
    }
    // Whatever is left of the line is not read.
    const end = text.indexOf("\n", Math.max(cursor.at, lineStart + 1));
    cursor.at = end === -1 ? text.length : end + 1;
  }
  return tables;
}

const strings = (value: TomlValue | undefined): string[] => (Array.isArray(value) ? value.filter((item): item is string => typeof item === "string") : []);

function poetryEntries(table: Record<string, TomlValue> | undefined): Requirement[] {
  const found: Requirement[] = [];
  for (const [name, value] of Object.entries(table ?? {})) {
    if (name.toLowerCase() === "python") continue;
    // A version text, or a table that may carry one ({version = "^1.0", extras = [...]}, a path or a git source).
    const version = typeof value === "string" ? value : typeof value === "object" && !Array.isArray(value) && typeof value.version === "string" ? value.version : "*";
    found.push({ name: normalisePackageName(name), version });
  }
  return found;
}

/** Every dependency a pyproject.toml declares, in the order its tables are read, and its requires-python. */
export function pyprojectRequirements(text: string): { requirements: Requirement[]; pythonVersion?: string } {
  const tables = readTomlTables(text);
  const requirements: Requirement[] = [];
  const take = (list: string[]) => {
    for (const entry of list) {
      const parsed = parseRequirement(entry);
      if (parsed) requirements.push(parsed);
    }
  };
  const project = tables.get("project") ?? {};
  take(strings(project.dependencies));
  // The older header form `[project.dependencies]` followed by a bare list of texts.
  const headerForm = /\[project\.dependencies\]([\s\S]*?)(?:\[|$)/.exec(text)?.[1];
  if (headerForm !== undefined) take([...headerForm.matchAll(/["']([^"']+)["']/g)].map((match) => match[1]));
  for (const group of Object.values(tables.get("project.optional-dependencies") ?? {})) take(strings(group));
  for (const group of Object.values(tables.get("dependency-groups") ?? {})) take(strings(group));
  take(strings(tables.get("tool.uv")?.["dev-dependencies"]));
  for (const group of Object.values(tables.get("tool.pdm.dev-dependencies") ?? {})) take(strings(group));
  requirements.push(...poetryEntries(tables.get("tool.poetry.dependencies")));
  requirements.push(...poetryEntries(tables.get("tool.poetry.dev-dependencies")));
  for (const [name, table] of tables) if (/^tool\.poetry\.group\.[^.]+\.dependencies$/.test(name)) requirements.push(...poetryEntries(table));
  const requiresPython = project["requires-python"];
  const pythonVersion = typeof requiresPython === "string" ? requiresPython : /requires-python\s*=\s*["']([^"']+)["']/.exec(text)?.[1];
  return { requirements, pythonVersion };
}

/** The requirements of setup.cfg's `install_requires` and `extras_require`, one a line below their key. */
export function setupCfgRequirements(text: string): Requirement[] {
  const found: Requirement[] = [];
  let section = "";
  let collecting = false;
  for (const raw of text.split(/\r?\n/)) {
    const header = /^\s*\[([^\]]+)\]/.exec(raw);
    if (header) {
      section = header[1].trim();
      collecting = false;
      continue;
    }
    const key = /^([A-Za-z0-9_.-]+)[ \t]*[=:](.*)$/.exec(raw);
    if (key) {
      collecting = (section === "options" && key[1] === "install_requires") || section === "options.extras_require";
      if (collecting && key[2].trim() !== "") {
        const parsed = parseRequirement(key[2].trim());
        if (parsed) found.push(parsed);
      }
      continue;
    }
    if (!collecting || !/^\s/.test(raw) || raw.trim() === "") continue;
    const parsed = parseRequirement(raw.trim());
    if (parsed) found.push(parsed);
  }
  return found;
}

/** The texts of setup.py's `install_requires` list, which may hold extras in brackets. */
export function setupPyRequirements(text: string): Requirement[] {
  const opening = /install_requires\s*=\s*\[/.exec(text);
  if (!opening) return [];
  const found: Requirement[] = [];
  let at = opening.index + opening[0].length;
  let depth = 1;
  while (at < text.length && depth > 0) {
    const char = text[at];
    if (char === '"' || char === "'") {
      const close = text.indexOf(char, at + 1);
      if (close === -1) break;
      const parsed = parseRequirement(text.slice(at + 1, close));
      if (parsed) found.push(parsed);
      at = close + 1;
      continue;
    }
    if (char === "[") depth++;
    else if (char === "]") depth--;
    at++;
  }
  return found;
}

/** The [packages] and [dev-packages] of a Pipfile. */
export function pipfilePackages(text: string): Requirement[] {
  const tables = readTomlTables(text);
  const found: Requirement[] = [];
  for (const name of ["packages", "dev-packages"]) {
    for (const [packageName, value] of Object.entries(tables.get(name) ?? {})) {
      const version = typeof value === "string" ? value.trim() || "*" : typeof value === "object" && !Array.isArray(value) && typeof value.version === "string" ? value.version : "*";
      found.push({ name: normalisePackageName(packageName), version });
    }
  }
  return found;
}
