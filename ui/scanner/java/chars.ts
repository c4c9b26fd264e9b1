// Character tests by code unit, as the patterns \s, \w and [\w.<>,?[\]\s]
// decide them. The readers call them once per character of every file.

const SPACE = new Uint8Array(0x10000);
for (const char of " \t\n\v\f\r\u00a0\u1680\u2028\u2029\u202f\u205f\u3000\ufeff") SPACE[char.charCodeAt(0)] = 1;
for (let code = 0x2000; code <= 0x200a; code++) SPACE[code] = 1;

const WORD = new Uint8Array(128);
for (const char of "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_") WORD[char.charCodeAt(0)] = 1;

/** `\s`: NaN (past the end) is no space. */
export const isJavaSpace = (code: number) => SPACE[code] === 1;
/** `\w`. */
export const isWordChar = (code: number) => code < 128 && WORD[code] === 1;
/** `[\w.]`: the characters of a qualified name. */
export const isNameChar = (code: number) => isWordChar(code) || code === 0x2e;
const TYPE = new Uint8Array(0x10000);
for (let code = 0; code < 0x10000; code++) TYPE[code] = SPACE[code] || (code < 128 && WORD[code]) || ".<>,?[]".includes(String.fromCharCode(code)) ? 1 : 0;

/** `[\w.<>,?[\]\s]`: the characters of a declared type and the blanks around it. */
export const isTypeChar = (code: number) => TYPE[code] === 1;
