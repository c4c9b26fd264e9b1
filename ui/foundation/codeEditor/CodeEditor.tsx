import { Component, lazy, Suspense, useEffect, useMemo, useState, type ComponentType, type CSSProperties, type ReactNode } from "react";
import type * as Monaco from "monaco-editor/editor/editor.api";
import type * as TypeScriptLanguage from "monaco-editor/languages/features/typescript/register";
import { textHead } from "../workers";
import { loadEditorInStages } from "./loadInStages";

export type MonacoApi = typeof Monaco & { typescript: typeof TypeScriptLanguage };
export type CodeEditorInstance = Monaco.editor.IStandaloneCodeEditor;
export type CodeEditorOptions = Monaco.editor.IStandaloneEditorConstructionOptions;

export interface CodeEditorProps {
  value: string;
  onChange?: (value: string) => void;
  /** The code editor's language id. */
  language: string;
  /** "vs", "vs-dark" or another theme id. */
  theme: string;
  readOnly?: boolean;
  /** Ctrl+S (Cmd+S on Apple platforms) inside the editor. */
  onSave?: () => void;
  formatOnPaste?: boolean;
  /** Called once the editor exists, with the editor library it came from (languages, completions). */
  onOpen?: (editor: CodeEditorInstance, monaco: MonacoApi) => void;
  label?: string;
  /** The model's path, so the language service tells the files of several editors apart. */
  path?: string;
  /** Editor options at creation, over the shared defaults. */
  options?: CodeEditorOptions;
  /** Marks the editor's element: data-code-editor (default) or data-code-view, set to the language. */
  marker?: "data-code-editor" | "data-code-view";
  className?: string;
  style?: CSSProperties;
  /** Classes of the plain text shown while the editor loads or if it cannot load. */
  plainClassName?: string;
}

function saveKey(event: { ctrlKey: boolean; metaKey: boolean; key: string }) {
  return (event.ctrlKey || event.metaKey) && event.key.toLowerCase() === "s";
}

/** Above this many characters plain text is laid out in pieces, only those on screen. */
const PLAIN_PIECE_CHARS = 32 * 1024;

/** Splits text into pieces of about `size` characters that end at a line break where there is one. */
export function splitIntoPieces(text: string, size = PLAIN_PIECE_CHARS): string[] {
  const pieces: string[] = [];
  let start = 0;
  while (text.length - start > size) {
    const lineEnd = text.indexOf("\n", start + size);
    const end = lineEnd === -1 ? text.length : lineEnd + 1;
    pieces.push(text.slice(start, end));
    start = end;
  }
  if (start < text.length || pieces.length === 0) pieces.push(text.slice(start));
  return pieces;
}

/** Pieces added to the page in one task: about a megabyte of text. */
export const PIECES_PER_TASK = 32;

/**
 * A large body in one element takes seconds to lay out; in pieces the browser
 * skips those off screen (content-visibility), and each remembers its height once seen.
 * Making the pieces' text nodes still costs in proportion to the text, so the
 * first megabyte is drawn at once and the rest a megabyte per task.
 */
export function PlainText({ value }: { value: string }) {
  const pieces = useMemo(() => (value.length <= PLAIN_PIECE_CHARS ? null : splitIntoPieces(value)), [value]);
  const [drawn, setDrawn] = useState({ value, count: PIECES_PER_TASK });
  const count = drawn.value === value ? drawn.count : PIECES_PER_TASK;
  useEffect(() => {
    if (!pieces || count >= pieces.length) return;
    const next = setTimeout(() => setDrawn({ value, count: count + PIECES_PER_TASK }), 0);
    return () => clearTimeout(next);
  }, [pieces, count, value]);
  if (!pieces) return value;
  return pieces.slice(0, count).map((piece, index) => (
    <div key={index} style={{ contentVisibility: "auto", containIntrinsicSize: `auto ${Math.max(1, countLines(piece)) * 16}px` }}>
      {piece}
    </div>
  ));
}

function countLines(text: string): number {
  let lines = 0;
  for (let at = text.indexOf("\n"); at !== -1; at = text.indexOf("\n", at + 1)) lines++;
  return lines;
}

/** How much of a long read-only text stands in while the editor loads or builds its model. */
export const STAND_IN_CHARS = 16 * 1024;

/**
 * Plain text: shown while the editor loads, and in its place if it cannot load; a text field when it takes
 * edits. While the editor loads, a long read-only text shows only its beginning: laying out all of it
 * would take the page's thread from the editor that replaces it moments later.
 */
function PlainCodeEditor({ value, onChange, readOnly, onSave, label, plainClassName, style, loading = false }: CodeEditorProps & { loading?: boolean }) {
  if (!onChange) {
    return (
      <pre aria-label={label} data-plain-editor style={style} className={plainClassName ?? "size-full min-h-0 overflow-auto whitespace-pre-wrap break-words p-2.5 font-mono text-xs"}>
        <PlainText value={loading ? textHead(value, STAND_IN_CHARS) : value} />
      </pre>
    );
  }
  return (
    <textarea
      value={value}
      readOnly={readOnly}
      aria-label={label}
      spellCheck={false}
      data-plain-editor
      onChange={(event) => onChange?.(event.target.value)}
      onKeyDown={(event) => {
        if (onSave && saveKey(event)) {
          event.preventDefault();
          event.stopPropagation();
          onSave();
        }
      }}
      className={plainClassName ?? "size-full min-h-0 resize-none bg-transparent p-2.5 font-mono text-[13px] outline-none"}
    />
  );
}

class PlainOnFailure extends Component<{ fallback: ReactNode; children: ReactNode }, { failed: boolean }> {
  state = { failed: false };
  static getDerivedStateFromError() {
    return { failed: true };
  }
  componentDidCatch(error: unknown) {
    console.error("[korvane] the code editor could not load:", error);
  }
  render() {
    return this.state.failed ? this.props.fallback : this.props.children;
  }
}

/**
 * A code editor whose implementation loads on first use; plain text stands in until then or if it fails.
 * `preload` starts the load ahead. An editor drawn once the load is done is drawn at once: through the
 * lazy component, the first one would show the stand-in and then wait out React's pause before it reveals
 * what a fallback stood for (a third of a second).
 */
export function lazyCodeEditor(load: () => Promise<{ default: ComponentType<CodeEditorProps> }>) {
  let ready: ComponentType<CodeEditorProps> | null = null;
  const loadAndKeep = () =>
    load().then((module) => {
      ready = module.default;
      return module;
    });
  const Loaded = lazy(loadAndKeep);
  function LazyCodeEditor(props: CodeEditorProps) {
    // Chosen once per editor: changing the component under a mounted editor would make it anew.
    const [Editor] = useState(() => ready);
    if (Editor) {
      return (
        <PlainOnFailure fallback={<PlainCodeEditor {...props} />}>
          <Editor {...props} />
        </PlainOnFailure>
      );
    }
    return (
      <PlainOnFailure fallback={<PlainCodeEditor {...props} />}>
        <Suspense fallback={<PlainCodeEditor {...props} loading />}>
          <Loaded {...props} />
        </Suspense>
      </PlainOnFailure>
    );
  }
  LazyCodeEditor.preload = loadAndKeep;
  return LazyCodeEditor;
}

// The editor is a large part of the program; it loads on first use or once the page is idle, never at boot.
let loading: ReturnType<typeof loadEditorInStages> | null = null;
const loadMonacoEditor = () => (loading ??= loadEditorInStages());
export const CodeEditor = lazyCodeEditor(loadMonacoEditor);

/** Starts loading the editor before it is drawn, e.g. while a response it will show is on its way. */
export function preloadCodeEditor(): void {
  // A failed load is reported where the editor is drawn.
  CodeEditor.preload().catch(() => {});
}
