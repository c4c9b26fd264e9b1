// String literals of the languages whose double-quoted strings do not read
// the JSON form as it is: PHP and Ruby interpolate inside them, Rust and PHP
// lack the \b, \f and \uXXXX escapes, and none of them (nor Go) can hold a
// lone UTF-16 surrogate, which becomes U+FFFD.

const isLoneSurrogate = (codePoint: number): boolean => codePoint >= 0xd800 && codePoint <= 0xdfff;

const hex = (codePoint: number): string => codePoint.toString(16);

type CharacterWriter = (character: string, codePoint: number, next: string | undefined) => string | undefined;

function writeLiteral(value: string, write: CharacterWriter): string {
  const characters = Array.from(value);
  let out = '"';
  characters.forEach((character, index) => {
    const codePoint = character.codePointAt(0) ?? 0;
    out += write(character, codePoint, characters[index + 1]) ?? character;
  });
  return `${out}"`;
}

const JSON_SHORT_ESCAPES: Readonly<Record<string, string>> = {
  '"': '\\"',
  "\\": "\\\\",
  "\b": "\\b",
  "\f": "\\f",
  "\n": "\\n",
  "\r": "\\r",
  "\t": "\\t",
};

const jsonStyle = (character: string, codePoint: number): string | undefined => {
  if (Object.hasOwn(JSON_SHORT_ESCAPES, character)) return JSON_SHORT_ESCAPES[character];
  if (codePoint < 0x20) return `\\u${hex(codePoint).padStart(4, "0")}`;
  if (isLoneSurrogate(codePoint)) return "\\ufffd";
  return undefined;
};

/** Go's interpreted string: the JSON form, which Go reads except for lone surrogates. */
export function goStringLiteral(value: string): string {
  return writeLiteral(value, jsonStyle);
}

/** Ruby's double-quoted string, with `#{`, `#$` and `#@` kept from interpolating. */
export function rubyStringLiteral(value: string): string {
  return writeLiteral(value, (character, codePoint, next) => {
    if (character === "#" && (next === "{" || next === "$" || next === "@")) return "\\#";
    return jsonStyle(character, codePoint);
  });
}

const PHP_ESCAPES: Readonly<Record<string, string>> = {
  '"': '\\"',
  "\\": "\\\\",
  $: "\\$",
  "\b": "\\x08",
  "\f": "\\f",
  "\n": "\\n",
  "\r": "\\r",
  "\t": "\\t",
  "\v": "\\v",
  "\x1b": "\\e",
};

/** PHP's double-quoted string: every `$` escaped, so neither `$name` nor `{$name}` interpolates. */
export function phpStringLiteral(value: string): string {
  return writeLiteral(value, (character, codePoint) => {
    if (Object.hasOwn(PHP_ESCAPES, character)) return PHP_ESCAPES[character];
    if (codePoint < 0x20) return `\\u{${hex(codePoint)}}`;
    if (isLoneSurrogate(codePoint)) return "\\u{fffd}";
    return undefined;
  });
}

const RUST_ESCAPES: Readonly<Record<string, string>> = { '"': '\\"', "\\": "\\\\", "\n": "\\n", "\r": "\\r", "\t": "\\t" };

/** Rust's string literal: `\u{…}` for the other control characters. */
export function rustStringLiteral(value: string): string {
  return writeLiteral(value, (character, codePoint) => {
    if (Object.hasOwn(RUST_ESCAPES, character)) return RUST_ESCAPES[character];
    if (codePoint < 0x20) return `\\u{${hex(codePoint)}}`;
    if (isLoneSurrogate(codePoint)) return "\\u{fffd}";
    return undefined;
  });
}

// A JSON string token, or one of the three words that Python spells otherwise.
const JSON_TOKEN = /"(?:[^"\\]|\\[\s\S])*"|\btrue\b|\bfalse\b|\bnull\b/g;

const PYTHON_WORDS: Readonly<Record<string, string>> = { true: "True", false: "False", null: "None" };

/**
 * A JSON text as the Python expression of the same value, laid out as the
 * text is: the words true, false and null become True, False and None, and
 * strings are written anew (Python reads "\/" as two characters). Numbers
 * keep their digits, so large integers stay exact.
 */
export function pythonJsonLiteral(jsonText: string): string {
  return jsonText.replace(JSON_TOKEN, (token) =>
    token.startsWith('"') ? JSON.stringify(JSON.parse(token) as string) : PYTHON_WORDS[token],
  );
}
