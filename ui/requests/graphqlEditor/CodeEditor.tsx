import { Component, lazy, Suspense, type ReactNode } from "react";
import type * as Monaco from "monaco-editor/editor/editor.api";
import type { MonacoApi } from "./graphqlLanguage";

export interface CodeEditorProps {
  value: string;
  language: string;
  /** "vs" or "vs-dark". */
  theme: string;
  onChange(value: string): void;
  /** Called once the editor exists, with the editor library it came from. */
  onOpen?(editor: Monaco.editor.IStandaloneCodeEditor, monaco: MonacoApi): void;
  ariaLabel?: string;
}

// The editor library is large; it loads when the first GraphQL body is shown, never at boot.
const MonacoEditor = lazy(() => import("./MonacoEditor"));

function PlainEditor({ value, onChange, ariaLabel, language }: CodeEditorProps) {
  return (
    <textarea
      aria-label={ariaLabel}
      data-code-editor={language}
      spellCheck={false}
      className="size-full min-h-[200px] resize-none bg-transparent p-2.5 font-mono text-[13px] outline-none"
      value={value}
      onChange={(event) => onChange(event.target.value)}
    />
  );
}

/** Falls back to a plain text field if the editor cannot load, so edits are never blocked. */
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

/** An editable code editor; a plain text field stands in until it has loaded. */
export function CodeEditor(props: CodeEditorProps) {
  const fallback = <PlainEditor {...props} />;
  return (
    <PlainOnFailure fallback={fallback}>
      <Suspense fallback={fallback}>
        <MonacoEditor {...props} />
      </Suspense>
    </PlainOnFailure>
  );
}
