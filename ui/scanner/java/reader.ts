// A light reader of Java source: no syntax tree, only comment blanking,
// delimiter scanners, annotation runs and the declarations that patterns
// find. It never rejects a file; a shape it does not know is simply not seen.
import { isJavaSpace, isNameChar as isNameCode } from "./chars";
import { findClassHeads, findMethodHeads } from "./declarations";

export type AnnotationValue = string | boolean | string[];

export interface JavaAnnotation {
  name: string;
  args: Record<string, AnnotationValue>;
  raw: string;
}

export interface JavaParameter {
  annotations: JavaAnnotation[];
  type: string;
  name: string;
}

export interface JavaHandlerMethod {
  name: string;
  annotations: JavaAnnotation[];
  params: JavaParameter[];
  lineNumber: number;
}

export interface JavaControllerClass {
  name: string;
  annotations: JavaAnnotation[];
  methods: JavaHandlerMethod[];
}

export const MAPPING_ANNOTATIONS: ReadonlySet<string> = new Set(["GetMapping", "PostMapping", "PutMapping", "PatchMapping", "DeleteMapping", "RequestMapping"]);

const isSpace = (char: string | undefined) => char !== undefined && isJavaSpace(char.charCodeAt(0));
const isNameChar = (char: string | undefined) => char !== undefined && isNameCode(char.charCodeAt(0));

/** The text with every comment turned into spaces (line feeds kept), so positions and lines stay those of the file. */
export function blankJavaComments(text: string): string {
  const out: string[] = [];
  // Blanks a block comment's inside: every character a space but line feeds.
  const blankKeepingLines = (inside: string) => inside.replace(/[^\n]+/g, (run) => " ".repeat(run.length));
  let copied = 0;
  let index = 0;
  while (index < text.length) {
    const code = text.charCodeAt(index);
    if (code === 0x2f && text.charCodeAt(index + 1) === 0x2f) {
      const end = text.indexOf("\n", index);
      const stop = end === -1 ? text.length : end;
      out.push(text.slice(copied, index), " ".repeat(stop - index));
      copied = index = stop;
    } else if (code === 0x2f && text.charCodeAt(index + 1) === 0x2a) {
      const end = text.indexOf("*/", index + 2);
      const stop = end === -1 ? text.length : end + 2;
      out.push(text.slice(copied, index), "  ", blankKeepingLines(text.slice(index + 2, end === -1 ? text.length : end)), end === -1 ? "" : "  ");
      copied = index = stop;
    } else if (code === 0x22) {
      // A string literal is copied as it stands, so comment markers inside it stay.
      index++;
      while (index < text.length && text.charCodeAt(index) !== 0x22) index += text.charCodeAt(index) === 0x5c ? 2 : 1;
      index = Math.min(index + 1, text.length);
    } else {
      index++;
    }
  }
  out.push(text.slice(copied));
  return out.join("");
}

/** The partner of the opening character at `open`, counting nesting and skipping quoted runs (`quotes`), or -1. */
function matchForward(text: string, open: number, opener: string, closer: string, quotes: boolean): number {
  let depth = 0;
  let quote: string | null = null;
  for (let index = open; index < text.length; index++) {
    const char = text[index];
    if (quote !== null) {
      if (char === "\\") index++;
      else if (char === quote) quote = null;
      continue;
    }
    if (quotes && (char === '"' || char === "'")) quote = char;
    else if (char === opener) depth++;
    else if (char === closer && --depth === 0) return index;
  }
  return -1;
}

export const matchParenForward = (text: string, open: number) => matchForward(text, open, "(", ")", true);
export const matchBraceForward = (text: string, open: number) => matchForward(text, open, "{", "}", true);
/** Braces inside strings count here: the model index reads bodies this way. */
export const matchPlainBraceForward = (text: string, open: number) => matchForward(text, open, "{", "}", false);

/** The "(" that pairs with the ")" at `close`, scanning backwards, or -1. */
export function matchParenBackward(text: string, close: number): number {
  let depth = 0;
  let quote: string | null = null;
  for (let index = close; index >= 0; index--) {
    const char = text[index];
    if (quote !== null) {
      if (char === quote && (index === 0 || text[index - 1] !== "\\")) quote = null;
      continue;
    }
    if (char === '"' || char === "'") quote = char;
    else if (char === ")") depth++;
    else if (char === "(" && --depth === 0) return index;
  }
  return -1;
}

interface SplitRules {
  open: string;
  close: string;
  quotes: boolean;
}

function splitTopLevel(text: string, rules: SplitRules): string[] {
  const parts: string[] = [];
  let depth = 0;
  let quote: string | null = null;
  let start = 0;
  for (let index = 0; index < text.length; index++) {
    const char = text[index];
    if (quote !== null) {
      if (char === "\\") index++;
      else if (char === quote) quote = null;
      continue;
    }
    if (rules.quotes && (char === '"' || char === "'")) quote = char;
    else if (rules.open.includes(char)) depth++;
    else if (rules.close.includes(char)) depth = Math.max(0, depth - 1);
    else if (char === "," && depth === 0) {
      parts.push(text.slice(start, index));
      start = index + 1;
    }
  }
  parts.push(text.slice(start));
  return parts.map((part) => part.trim()).filter((part) => part !== "");
}

export const splitAnnotationArgs = (text: string) => splitTopLevel(text, { open: "{(", close: "})", quotes: true });
export const splitParameterList = (text: string) => splitTopLevel(text, { open: "<(", close: ">)", quotes: true });
export const splitRecordComponents = (text: string) => splitTopLevel(text, { open: "<(", close: ">)", quotes: false });

function isQuotedWith(text: string): boolean {
  return text.length >= 2 && ((text.startsWith('"') && text.endsWith('"')) || (text.startsWith("'") && text.endsWith("'")));
}

function scalarValue(text: string): string {
  const trimmed = text.trim();
  if (isQuotedWith(trimmed)) return trimmed.slice(1, -1);
  const method = /RequestMethod\.(\w+)/.exec(trimmed);
  return method ? method[1] : trimmed;
}

function listValue(text: string): string[] {
  let inner = text.trim();
  if (inner.startsWith("{")) inner = inner.slice(1);
  if (inner.endsWith("}")) inner = inner.slice(0, -1);
  if (inner.trim() === "") return [];
  return splitAnnotationArgs(inner)
    .map(scalarValue)
    .filter((value) => value !== "");
}

/** The arguments of an annotation; the unnamed one is stored under "value". */
export function parseAnnotationArgs(argumentText: string): Record<string, AnnotationValue> {
  const text = argumentText.trim();
  const args: Record<string, AnnotationValue> = {};
  if (text === "") return args;
  if (isQuotedWith(text)) return { value: scalarValue(text) };
  if (text.startsWith("{") && text.endsWith("}") && !text.includes("=")) return { value: listValue(text) };
  for (const part of splitAnnotationArgs(text)) {
    const equals = part.indexOf("=");
    if (equals === -1) {
      const current = args.value;
      const held = (typeof current === "string" && current !== "") || Array.isArray(current);
      if (!held) args.value = part.startsWith("{") ? listValue(part) : scalarValue(part);
      continue;
    }
    const name = part.slice(0, equals).trim();
    const value = part.slice(equals + 1).trim();
    args[name] = value.startsWith("{") ? listValue(value) : value === "true" ? true : value === "false" ? false : scalarValue(value);
  }
  return args;
}

/** The annotations that stand one after another from `start`, read no further than `end`. */
export function readAnnotations(text: string, start: number, end: number): JavaAnnotation[] {
  const found: JavaAnnotation[] = [];
  let index = start;
  for (;;) {
    while (index < end && isSpace(text[index])) index++;
    if (index >= end || text[index] !== "@") return found;
    let nameEnd = index + 1;
    while (nameEnd < end && isNameChar(text[nameEnd])) nameEnd++;
    const written = text.slice(index + 1, nameEnd);
    if (written === "") return found;
    let after = nameEnd;
    while (after < end && isSpace(text[after])) after++;
    let args: Record<string, AnnotationValue> = {};
    let rawEnd = after;
    if (text[after] === "(") {
      // The partner may stand past `end`: an argument list is read whole.
      const close = matchParenForward(text, after);
      if (close === -1) return found;
      args = parseAnnotationArgs(text.slice(after + 1, close));
      rawEnd = close + 1;
    }
    found.push({ name: written.slice(written.lastIndexOf(".") + 1), args, raw: text.slice(index, rawEnd) });
    index = rawEnd;
  }
}

/**
 * Where the annotation run of a declaration starts, walking back from where
 * its matched text begins. Only blanks may stand between annotations and the
 * declaration: any other word ends the walk and leaves the run empty.
 */
export function findAnnotationRunStart(text: string, declarationStart: number): number {
  let index = declarationStart - 1;
  const skipBlanks = () => {
    while (index >= 0 && isSpace(text[index])) index--;
  };
  const skipName = () => {
    while (index >= 0 && isNameChar(text[index])) index--;
  };
  skipBlanks();
  let runStart: number;
  for (;;) {
    if (index < 0) {
      runStart = 0;
      break;
    }
    if (text[index] === ")") {
      const open = matchParenBackward(text, index);
      if (open === -1) {
        runStart = index + 1;
        break;
      }
      index = open - 1;
      skipBlanks();
      skipName();
      if (index >= 0 && text[index] === "@") {
        index--;
        skipBlanks();
        continue;
      }
      // A parenthesised group that is no annotation: the run starts with it, so it is empty.
      return index + 1;
    }
    if (isNameChar(text[index])) {
      skipName();
      if (index >= 0 && text[index] === "@") {
        index--;
        skipBlanks();
        continue;
      }
      return index + 1;
    }
    runStart = index + 1;
    break;
  }
  while (runStart < declarationStart && isSpace(text[runStart])) runStart++;
  return runStart;
}

/** The parameters of a parameter list's text. */
export function readParameters(listText: string): JavaParameter[] {
  const params: JavaParameter[] = [];
  for (const part of splitParameterList(listText)) {
    const annotations = readAnnotations(part, 0, part.length);
    let rest = part;
    for (const annotation of annotations) {
      const at = rest.indexOf(annotation.raw);
      if (at !== -1) rest = `${rest.slice(0, at)} ${rest.slice(at + annotation.raw.length)}`;
    }
    const words = rest
      .replace(/@[\w.]+/g, " ")
      .trim()
      .split(/\s+/)
      .filter((word) => word !== "");
    if (words.length === 0) continue;
    const withoutDots = (word: string) => (word.startsWith("...") ? word.slice(3) : word);
    if (words.length === 1) {
      params.push({ annotations, type: "Object", name: withoutDots(words[0]) });
      continue;
    }
    let name = words[words.length - 1];
    if (name.endsWith(",")) name = name.slice(0, -1);
    let type = words.slice(0, -1).join(" ");
    if (type.endsWith("...")) type = type.slice(0, -3).trim();
    params.push({ annotations, type, name: withoutDots(name) });
  }
  return params;
}

const NOT_METHODS = new Set(["if", "for", "while", "switch"]);

function lineCounter(text: string): (position: number) => number {
  const starts = [0];
  for (let index = text.indexOf("\n"); index !== -1; index = text.indexOf("\n", index + 1)) starts.push(index + 1);
  return (position) => {
    let low = 0;
    let high = starts.length - 1;
    while (low < high) {
      const middle = (low + high + 1) >> 1;
      if (starts[middle] <= position) low = middle;
      else high = middle - 1;
    }
    return low + 1;
  };
}

function readHandlerMethods(body: string, offset: number, lineOf: (position: number) => number): JavaHandlerMethod[] {
  const methods: JavaHandlerMethod[] = [];
  for (const head of findMethodHeads(body)) {
    if (NOT_METHODS.has(head.name)) continue;
    const open = head.end - 1;
    const close = matchParenForward(body, open);
    if (close === -1) continue;
    let after = close + 1;
    while (after < body.length && isSpace(body[after])) after++;
    if (body.startsWith("throws", after)) after = body.indexOf("{", after);
    if (after === -1 || body[after] !== "{") continue;
    const runStart = findAnnotationRunStart(body, head.start);
    const annotations = readAnnotations(body, runStart, head.start);
    if (!annotations.some((annotation) => MAPPING_ANNOTATIONS.has(annotation.name))) continue;
    methods.push({ name: head.name, annotations, params: readParameters(body.slice(open + 1, close)), lineNumber: lineOf(offset + runStart) });
  }
  return methods;
}

/** The controller classes of one file, with their handler methods, in text order. */
export function readControllerClasses(source: string): JavaControllerClass[] {
  if (!source.includes("@RestController") && !source.includes("@Controller")) return [];
  const text = blankJavaComments(source);
  const lineOf = lineCounter(text);
  const classes: JavaControllerClass[] = [];
  for (const head of findClassHeads(text)) {
    const annotations = readAnnotations(text, findAnnotationRunStart(text, head.start), head.start);
    if (!annotations.some((annotation) => annotation.name === "RestController" || annotation.name === "Controller")) continue;
    const close = matchBraceForward(text, head.brace);
    if (close === -1) continue;
    const bodyStart = head.brace + 1;
    classes.push({ name: head.name, annotations, methods: readHandlerMethods(text.slice(bodyStart, close), bodyStart, lineOf) });
  }
  return classes;
}
