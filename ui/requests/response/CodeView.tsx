import { useMemo } from "react";
import { CodeEditor } from "../../foundation/codeEditor";
import { piecesOf } from "../../foundation/workers";

export interface CodeViewProps {
  value: string;
  /** The code editor's language id. */
  language: string;
  /** "vs" or "vs-dark". */
  theme: string;
  fontSize?: number;
}

const VIEW_OPTIONS = {
  domReadOnly: true,
  lineNumbers: "on",
  lineNumbersMinChars: 3,
  glyphMargin: false,
  folding: true,
  renderLineHighlight: "none",
  overviewRulerLanes: 0,
  scrollbar: { verticalScrollbarSize: 8, horizontalScrollbarSize: 8 },
  padding: { top: 10, bottom: 10 },
} as const;

// The code editor neither colours nor folds a text past either bound, whatever its language.
const UNCOLOURED_CHARS = 20 * 1024 * 1024;
const UNCOLOURED_LINES = 300_000;

const UNCOLOURED_OPTIONS = { links: false, colorDecorators: false, unicodeHighlight: { nonBasicASCII: false, ambiguousCharacters: false, invisibleCharacters: false } } as const;

/** Whether the code editor leaves the text uncoloured: more than 20 MiB or 300,000 lines. */
export function isTooLargeToColour(text: string): boolean {
  if (text.length > UNCOLOURED_CHARS) return true;
  if (text.length < UNCOLOURED_LINES) return false;
  // Counted a piece at a time when the text came in pieces: searching it whole would first copy it into one.
  let lines = 1;
  for (const piece of piecesOf(text) ?? [text]) {
    for (let at = piece.indexOf("\n"); at !== -1; at = piece.indexOf("\n", at + 1)) if (++lines > UNCOLOURED_LINES) return true;
  }
  return false;
}

/** A read-only code view; until the editor has loaded it shows the text plainly. */
export function CodeView({ value, language, theme, fontSize = 12 }: CodeViewProps) {
  // A text the editor will not colour gains nothing from its language's worker, the link finder, colour
  // swatches or the search for unusual characters, and each would first copy every line of it to a worker
  // on the page's thread.
  const uncoloured = useMemo(() => isTooLargeToColour(value), [value]);
  return (
    <CodeEditor
      value={value}
      language={uncoloured ? "plaintext" : language}
      theme={theme}
      readOnly
      marker="data-code-view"
      options={{ ...VIEW_OPTIONS, fontSize, ...(uncoloured ? UNCOLOURED_OPTIONS : {}) }}
    />
  );
}
