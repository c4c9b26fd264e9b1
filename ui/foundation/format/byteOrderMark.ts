/** The text without one byte order mark (U+FEFF) at its start, which an editor may have written before it. */
export function withoutByteOrderMark(text: string): string {
  return text.startsWith("\uFEFF") ? text.slice(1) : text;
}
