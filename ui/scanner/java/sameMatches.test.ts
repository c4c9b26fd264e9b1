// @vitest-environment node
// The one-pass finders must give exactly what the plain patterns they replace
// give. The plain patterns backtrack without bound on large texts, so they
// are run here on many small generated texts built from the pieces that
// make them branch: blanks, keywords, type characters, keys and quotes.
import { describe, expect, it } from "vitest";
import { fallbackPaths, normalizeSpringPath, findClassHeads, findFieldDeclarations, findMethodHeads, findRecords, parseApplicationYaml, parseGradleDependencies, parsePomDependencies, stripPathVariableRegex } from ".";

function random(seed: number): () => number {
  let state = seed;
  return () => {
    state = (state + 0x6d2b79f5) | 0;
    let value = Math.imul(state ^ (state >>> 15), 1 | state);
    value = (value + Math.imul(value ^ (value >>> 7), 61 | value)) ^ value;
    return ((value ^ (value >>> 14)) >>> 0) / 4294967296;
  };
}

function texts(pieces: readonly string[], count: number, maxPieces: number, seed: number, joiner = ""): string[] {
  const next = random(seed);
  return Array.from({ length: count }, () => {
    const length = 1 + Math.floor(next() * maxPieces);
    return Array.from({ length }, () => pieces[Math.floor(next() * pieces.length)]).join(joiner);
  });
}

const pick = <T>(next: () => number, choices: readonly T[]): T => choices[Math.floor(next() * choices.length)];
const maybe = (next: () => number, text: string) => (next() < 0.5 ? text : "");

/** Java-like texts: declarations assembled from random parts, with noise between. */
function javaTexts(count: number, seed: number): string[] {
  const next = random(seed);
  const blanks = () => pick(next, [" ", "  ", "   ", "\n", " \n  ", "\t", "\u00a0", ""]);
  const word = () => pick(next, ["Foo", "x", "getX", "id", "static", "final", "class", "public"]);
  const type = () => Array.from({ length: 1 + Math.floor(next() * 3) }, () => pick(next, ["Foo", "List<A, B>", "x.y", "int", "[]", "?", "static", "final", " ", ",", "<", ">"])).join("");
  const modifier = () => pick(next, ["public", "private", "protected", "", "nonpublic"]);
  const declaration = () =>
    pick(next, [
      () => `${modifier()}${blanks()}${maybe(next, `static${blanks()}`)}${maybe(next, `final${blanks()}`)}${type()}${blanks()}${word()}${blanks()}${pick(next, ["(", ";", "=", "{", ")", ""])}`,
      () => `${modifier()}${blanks()}${maybe(next, `${pick(next, ["abstract", "final"])}${blanks()}`)}class${blanks()}${word()}${blanks()}${maybe(next, "extends X")}${pick(next, ["{", "", ";", "{}"])}`,
      () => `${modifier()}${blanks()}record${blanks()}${word()}${blanks()}(${maybe(next, "int a, List<B> b")})${blanks()}${maybe(next, `implements${blanks()}${pick(next, ["X", "", " "])}`)}${pick(next, ["{", "", ";"])}`,
      () => pick(next, ["(", ")", "{", "}", ";", "@A", "\n", " "]),
    ])();
  return Array.from({ length: count }, () => Array.from({ length: 1 + Math.floor(next() * 4) }, declaration).join(""));
}

const CASES = 4000;


const allMatches = (pattern: RegExp, text: string) => [...text.matchAll(pattern)];

describe("one-pass Java declaration finders", () => {
  const samples = javaTexts(CASES, 7);

  it("find the method heads the method pattern finds", () => {
    let matched = 0;
    for (const text of samples) {
      const expected = allMatches(/(?:public|protected|private)\s+(?:static\s+)?([\w.<>,?[\]\s]+?)\s+(\w+)\s*\(/g, text).map((match) => [match.index, match.index + match[0].length, match[1], match[2]]);
      matched += expected.length;
      expect(findMethodHeads(text).map((head) => [head.start, head.end, head.type, head.name]), JSON.stringify(text)).toEqual(expected);
    }
    expect(matched).toBeGreaterThan(CASES / 20);
  });

  it("find the fields the field pattern finds", () => {
    let matched = 0;
    for (const text of samples) {
      const expected = allMatches(/(?:private|protected|public)\s+(?:static\s+)?(?:final\s+)?([\w.<>,?[\]\s]+?)\s+(\w+)\s*(?:=|;)/g, text).map((match) => [match.index, match[1], match[2]]);
      matched += expected.length;
      expect(findFieldDeclarations(text).map((field) => [field.start, field.type, field.name]), JSON.stringify(text)).toEqual(expected);
    }
    expect(matched).toBeGreaterThan(CASES / 20);
  });

  it("find the class heads both class patterns find", () => {
    let matched = 0;
    for (const text of samples) {
      const found = findClassHeads(text).map((head) => [head.start, head.name, head.brace]);
      const controllerForm = allMatches(/(?:public\s+|protected\s+|private\s+)?(?:abstract\s+|final\s+)?class\s+(\w+)\b[^{]*\{/g, text);
      const modelForm = allMatches(/(?:public\s+|protected\s+|private\s+)?(?:final\s+|abstract\s+)?class\s+(\w+)\s*[^{]*\{/g, text);
      matched += controllerForm.length;
      for (const matches of [controllerForm, modelForm]) {
        expect(found, JSON.stringify(text)).toEqual(matches.map((match) => [match.index, match[1], match.index + match[0].length - 1]));
      }
    }
    expect(matched).toBeGreaterThan(CASES / 20);
  });

  it("find the records the record pattern finds", () => {
    let matched = 0;
    for (const text of samples) {
      const expected = allMatches(/(?:public\s+|protected\s+|private\s+)?record\s+(\w+)\s*\(([^)]*)\)\s*(?:implements\s+[^{]+)?\{/g, text).map((match) => [match[1], match[2]]);
      matched += expected.length;
      expect(findRecords(text).map((record) => [record.name, record.components]), JSON.stringify(text)).toEqual(expected);
    }
    expect(matched).toBeGreaterThan(CASES / 20);
  });
});

describe("one-pass YAML keys", () => {
  const LINES = [
    "server:", "server: ", "spring:", "x: server:", "  server:", "  servlet:", "\tservlet: ", "  servlet: x", "  mvc:", "    mvc:", "    path: /p",
    "  path: '/q'", "    context-path: /c", "  context-path: \"/d\"", "context-path: /flat", "  context-path:", "  context-path: #", "", "   ", "\r",
    "  other: v", "x: 1", "  servlet:\r", "      path:", "/later", "spring.mvc.servlet.path: /dotted",
  ];
  const TOPS = ["server:", "spring:", "server: ", "x: server:", "  server:", "spring: 1"];
  const next = random(11);
  const block = () => [pick(next, TOPS), ...texts(LINES, 1, 6, Math.floor(next() * 1e9), "\n")].join("\n");
  const samples = Array.from({ length: CASES }, () => Array.from({ length: 1 + Math.floor(next() * 3) }, block).join("\n")).flatMap((text) => [text, `${text}\n`]);

  it("capture what the nested patterns capture, before the flat ones", () => {
    let matched = 0;
    for (const text of samples) {
      const contextPath =
        /server:\s*\n(?:[ \t]+[^\n]*\n)*?[ \t]+servlet:\s*\n(?:[ \t]+[^\n]*\n)*?[ \t]+context-path:\s*["']?([^\s"'#]+)/.exec(text)?.[1] ??
        /context-path:\s*["']?([^\s"'#]+)/.exec(text)?.[1];
      const servletPath =
        /spring:\s*\n(?:[ \t]+[^\n]*\n)*?[ \t]+mvc:\s*\n(?:[ \t]+[^\n]*\n)*?[ \t]+servlet:\s*\n(?:[ \t]+[^\n]*\n)*?[ \t]+path:\s*["']?([^\s"'#]+)/.exec(text)?.[1] ??
        /spring\.mvc\.servlet\.path:\s*["']?([^\s"'#]+)/.exec(text)?.[1];
      const values = parseApplicationYaml(text);
      if (contextPath !== undefined) matched++;
      if (servletPath !== undefined) matched++;
      expect([values.contextPath, values.servletPath], JSON.stringify(text)).toEqual([contextPath, servletPath]);
    }
    expect(matched).toBeGreaterThan(CASES / 20);
  });
});

describe("one-pass build file and path readers", () => {
  it("read the POM elements the element patterns read", () => {
    let matched = 0;
    const next = random(13);
    const element = () => {
      const tag = pick(next, ["groupId", "artifactId", "artifactId", "version"]);
      return `<${tag}>${pick(next, ["g", " a ", "", " ", "1.0", "<b>"])}${pick(next, [`</${tag}>`, `</${tag}>`, "", "</x>"])}`;
    };
    const block = () => {
      const tag = pick(next, ["parent", "dependency", "dependency"]);
      return `<${tag}>${Array.from({ length: Math.floor(next() * 4) }, element).join(pick(next, ["", "\n"]))}${pick(next, [`</${tag}>`, `</${tag}>`, ""])}`;
    };
    for (const text of Array.from({ length: CASES }, () => Array.from({ length: 1 + Math.floor(next() * 4) }, block).join("\n"))) {
      const expected = new Map<string, string>();
      const field = (block: string, tag: string) => new RegExp(`<${tag}>\\s*([^<]+)\\s*<\\/${tag}>`).exec(block)?.[1].trim();
      const read = (block: string) => {
        const artifact = field(block, "artifactId");
        if (artifact === undefined) return;
        const group = field(block, "groupId");
        const version = field(block, "version") ?? "*";
        expected.set(group ? `${group}:${artifact}` : artifact, version);
        expected.set(artifact, version);
      };
      const parent = /<parent>([\s\S]*?)<\/parent>/.exec(text);
      if (parent) read(parent[1]);
      for (const match of text.matchAll(/<dependency>([\s\S]*?)<\/dependency>/g)) read(match[1]);
      matched += expected.size;
      expect([...parsePomDependencies(text)], JSON.stringify(text)).toEqual([...expected]);
    }
    expect(matched).toBeGreaterThan(CASES / 20);
  });

  it("read the Gradle coordinates and plug-in version the Gradle patterns read", () => {
    let matched = 0;
    const pieces = ["id", "implementation", "api", "compile", "compileOnly", " ", "(", ")", "'", '"', "org.springframework.boot", "version", "3.0", "a:b", "a:b:1", "\n"];
    for (const text of texts(pieces, CASES, 12, 17)) {
      const expected = new Map<string, string>();
      const plugin = /id\s*\(?\s*['"]org\.springframework\.boot['"]\s*\)?\s*version\s+['"]([^'"]+)['"]/.exec(text);
      if (plugin) {
        expected.set("org.springframework.boot:spring-boot", plugin[1]);
        expected.set("spring-boot", plugin[1]);
      }
      for (const match of text.matchAll(/(?:implementation|api|compileOnly|runtimeOnly|testImplementation|compile)\s*\(?\s*['"]([^'"]+)['"]\s*\)?/g)) {
        const parts = match[1].trim().split(":");
        if (parts.length >= 2) {
          expected.set(`${parts[0]}:${parts[1]}`, parts[2] ?? "*");
          expected.set(parts[1], parts[2] ?? "*");
        } else if (match[1].trim() !== "") expected.set(match[1].trim(), "*");
      }
      matched += expected.size;
      expect([...parseGradleDependencies(text)], JSON.stringify(text)).toEqual([...expected]);
    }
    expect(matched).toBeGreaterThan(CASES / 20);
  });

  it("strip the path variables the placeholder pattern strips", () => {
    let matched = 0;
    for (const path of texts(["/", "/x", "/{id}", "/{id:[0-9]+}", "/{name:.+}", "{", "}", ":", "/{:x}", "/{a:}", "{{id}", "/{v:[0-9]{3}}"], CASES, 6, 19)) {
      const warnings: string[] = [];
      const replaced = path.replace(/\{([^}:]+)(?::[^}]+)?\}/g, (whole: string, name: string) => {
        if (whole.includes(":")) warnings.push(`Stripped path variable regex for '{${name}}'`);
        return `{${name}}`;
      });
      if (replaced !== path) matched++;
      expect(stripPathVariableRegex(path), JSON.stringify(path)).toEqual({ path: normalizeSpringPath(replaced), warnings });
    }
    expect(matched).toBeGreaterThan(CASES / 20);
  });

  it("read the named path lists the list pattern reads", () => {
    let matched = 0;
    const next = random(23);
    const argument = () =>
      `${pick(next, ["path", "value", "x"])}${pick(next, [" = ", "=", " "])}${pick(next, ["{", "{", ""])}${pick(next, ['"/a"', "'/b'", '"/a", "/b"', "", "x", " "])}${pick(next, ["}", "}", ""])}`;
    for (const text of Array.from({ length: CASES }, () => Array.from({ length: 1 + Math.floor(next() * 3) }, argument).join(", "))) {
      const list = /(?:path|value)\s*=\s*\{([^}]+)\}/.exec(text.trim());
      if (!list) continue;
      matched++;
      expect(fallbackPaths(text), JSON.stringify(text)).toEqual([...list[1].matchAll(/["']([^"']+)["']/g)].map((match) => match[1]));
    }
    expect(matched).toBeGreaterThan(CASES / 20);
  });
});
