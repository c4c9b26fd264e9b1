// A light reader of Java source: no syntax tree, only comment blanking,
// delimiter scanners, annotation runs and the declarations that patterns
// find. It never rejects a file; a shape it does not know is simply not seen.
import { isJavaSpace, isNameChar as isNameCode, isTypeChar, isWordChar } from "./chars";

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

const MODIFIERS = new Set(["public", "protected", "private", "static", "final", "synchronized", "abstract", "default", "native", "strictfp"]);
const MAPPING_AT = /@(?:[\w.]+\.)?(?:GetMapping|PostMapping|PutMapping|PatchMapping|DeleteMapping|RequestMapping)\b/g;

/** Where the run of annotations and modifiers that holds the annotation at `at` starts, walking back. */
function memberRunStart(text: string, at: number): number {
  let start = at;
  let index = at - 1;
  for (;;) {
    while (index >= 0 && isSpace(text[index])) index--;
    if (index < 0) break;
    let wordEnd = index + 1;
    if (text[index] === ")") {
      const open = matchParenBackward(text, index);
      if (open === -1) break;
      index = open - 1;
      while (index >= 0 && isSpace(text[index])) index--;
      wordEnd = index + 1;
    }
    while (index >= 0 && isNameChar(text[index])) index--;
    const word = text.slice(index + 1, wordEnd);
    if (word === "") break;
    if (text[index] === "@") {
      start = index;
      index--;
    } else if (MODIFIERS.has(word) && wordEnd === text.indexOf(word, index + 1) + word.length) {
      start = index + 1;
    } else break;
  }
  return start;
}

/** The annotations of a run of annotations and modifiers from `start`, and where the run ends. */
function readMemberRun(text: string, start: number): { annotations: JavaAnnotation[]; end: number } {
  const annotations: JavaAnnotation[] = [];
  let index = start;
  for (;;) {
    while (index < text.length && isSpace(text[index])) index++;
    if (text[index] === "@") {
      const [annotation] = readAnnotations(text, index, text.length);
      if (!annotation) break;
      annotations.push(annotation);
      index += annotation.raw.length;
      continue;
    }
    let wordEnd = index;
    while (wordEnd < text.length && isNameChar(text[wordEnd])) wordEnd++;
    if (wordEnd > index && MODIFIERS.has(text.slice(index, wordEnd))) {
      index = wordEnd;
      continue;
    }
    break;
  }
  return { annotations, end: index };
}

const isHeadTypeChar = (code: number) => isTypeChar(code) || code === 0x24; // and "$"
const isTypeParameterChar = (code: number) => isHeadTypeChar(code) || code === 0x26; // and "&"

/**
 * A method head from `at` up to `limit`: type parameters, a return type and
 * a name followed by "(", read in one pass.
 */
function readMethodHead(text: string, at: number, limit: number): { type: string; name: string; open: number } | undefined {
  let index = at;
  if (text[index] === "<") {
    let depth = 0;
    for (; index < limit && isTypeParameterChar(text.charCodeAt(index)); index++) {
      if (text[index] === "<") depth++;
      else if (text[index] === ">" && --depth === 0) break;
    }
    if (text[index] !== ">") return undefined;
    index++;
    while (index < limit && isSpace(text[index])) index++;
  }
  const typeStart = index;
  while (index < limit && isHeadTypeChar(text.charCodeAt(index))) index++;
  if (text[index] !== "(") return undefined;
  const open = index;
  let nameEnd = open;
  while (nameEnd > typeStart && isSpace(text[nameEnd - 1])) nameEnd--;
  let nameStart = nameEnd;
  while (nameStart > typeStart && isWordChar(text.charCodeAt(nameStart - 1))) nameStart--;
  let typeEnd = nameStart;
  while (typeEnd > typeStart && isSpace(text[typeEnd - 1])) typeEnd--;
  if (nameStart === nameEnd || typeEnd === nameStart || typeEnd === typeStart) return undefined;
  return { type: text.slice(typeStart, typeEnd), name: text.slice(nameStart, nameEnd), open };
}

/**
 * The methods of a type's body that carry a mapping annotation, whatever
 * stands around it: modifiers before, between or after the annotations, or
 * none. A declaration without a body (an interface's) counts when
 * `declarationsOnly` allows it.
 */
function readMappedMethods(body: string, offset: number, lineOf: (position: number) => number, withoutBody: boolean): JavaHandlerMethod[] {
  const methods: JavaHandlerMethod[] = [];
  let readUntil = 0;
  for (const mapping of body.matchAll(MAPPING_AT)) {
    if (mapping.index < readUntil) continue;
    const runStart = memberRunStart(body, mapping.index);
    const run = readMemberRun(body, runStart);
    if (run.end <= mapping.index) continue;
    const head = readMethodHead(body, run.end, Math.min(body.length, run.end + 400));
    if (!head || NOT_METHODS.has(head.name) || /\b(?:class|interface|enum|record|new|return)\b/.test(head.type)) continue;
    const { open } = head;
    const close = matchParenForward(body, open);
    if (close === -1) continue;
    let after = close + 1;
    while (after < body.length && isSpace(body[after])) after++;
    if (body.startsWith("throws", after)) {
      const next = body.slice(after).search(/[{;]/);
      after = next === -1 ? -1 : after + next;
    }
    if (after === -1 || !(body[after] === "{" || (withoutBody && body[after] === ";"))) continue;
    readUntil = after;
    methods.push({ name: head.name, annotations: run.annotations, params: readParameters(body.slice(open + 1, close)), lineNumber: lineOf(offset + runStart) });
  }
  return methods;
}

export interface JavaTypeDeclaration extends JavaControllerClass {
  kind: "class" | "interface";
  /** The simple names of the types it extends and implements. */
  supertypes: string[];
  isController: boolean;
}

const TYPE_HEADS = /\b(class|interface)\s+(\w+)\b/g;

/** The supertypes of a heritage text such as `extends Base<T> implements A, B`. */
function supertypesOf(heritage: string): string[] {
  let text = heritage;
  for (let previous = ""; previous !== text; ) {
    previous = text;
    text = text.replace(/<[^<>]*>/g, " ");
  }
  const words = text.replace(/\b(?:extends|implements|permits)\b/g, ",").split(/[\s,]+/).filter((word) => /^[\w.]+$/.test(word));
  return words.map((word) => word.slice(word.lastIndexOf(".") + 1));
}

/** Every class and interface of one file with its annotations, supertypes and mapped methods, in text order. */
export function readJavaTypes(source: string): JavaTypeDeclaration[] {
  if (!source.includes("Mapping") && !source.includes("@RestController") && !source.includes("@Controller")) return [];
  const text = blankJavaComments(source);
  const lineOf = lineCounter(text);
  const types: JavaTypeDeclaration[] = [];
  TYPE_HEADS.lastIndex = 0;
  for (let head = TYPE_HEADS.exec(text); head; head = TYPE_HEADS.exec(text)) {
    const brace = text.indexOf("{", head.index + head[0].length);
    if (brace === -1) break;
    const heritage = text.slice(head.index + head[0].length, brace);
    // Not a declaration head: a class literal (Foo.class) or a word inside an expression.
    if (/[;()=]/.test(heritage) || text[head.index - 1] === ".") continue;
    const kind = head[1] as "class" | "interface";
    const start = findAnnotationRunStart(text, modifiersStart(text, head.index));
    const annotations = readAnnotations(text, start, head.index);
    const close = matchBraceForward(text, brace);
    if (close === -1) continue;
    const isController = annotations.some((annotation) => annotation.name === "RestController" || annotation.name === "Controller");
    const methods = readMappedMethods(text.slice(brace + 1, close), brace + 1, lineOf, kind === "interface" || /\babstract\b/.test(text.slice(start, head.index)));
    types.push({ name: head[2], kind, annotations, supertypes: supertypesOf(heritage), isController, methods });
    TYPE_HEADS.lastIndex = brace + 1;
  }
  return types;
}

/** Where the modifiers before a type's keyword start (public abstract class …). */
function modifiersStart(text: string, keyword: number): number {
  let start = keyword;
  for (;;) {
    let index = start - 1;
    while (index >= 0 && isSpace(text[index])) index--;
    let wordStart = index;
    while (wordStart >= 0 && isNameChar(text[wordStart])) wordStart--;
    const word = text.slice(wordStart + 1, index + 1);
    if (!/^(?:public|protected|private|abstract|final|sealed|non-sealed|strictfp)$/.test(word) || text[wordStart] === "@") return start;
    start = wordStart + 1;
  }
}

/** The controller classes of one file, with their handler methods, in text order. */
export function readControllerClasses(source: string): JavaControllerClass[] {
  if (!source.includes("@RestController") && !source.includes("@Controller")) return [];
  return readJavaTypes(source)
    .filter((type) => type.kind === "class" && type.isController)
    .map(({ name, annotations, methods }) => ({ name, annotations, methods }));
}
