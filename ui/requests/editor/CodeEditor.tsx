import { Component, lazy, Suspense, type ReactNode } from "react";
import type { EditorSetup } from "./useEditorVariableSupport";

export interface CodeEditorProps {
  value: string;
  onChange?: (value: string) => void;
  /** The code editor's language id. */
  language: string;
  /** "vs" or "vs-dark". */
  theme: string;
  readOnly?: boolean;
  /** Ctrl+S (Cmd+S on Apple platforms) inside the editor. */
  onSave?: () => void;
  formatOnPaste?: boolean;
  /** Run once when the editor has been created. */
  setup?: EditorSetup;
  label?: string;
}

// The editor is a large part of the program; it loads on first use, never at boot.
const MonacoEditor = lazy(() => import("./MonacoEditor"));

/** A plain text area: shown while the editor loads, and in its place if it cannot load. */
function PlainEditor({ value, onChange, readOnly, onSave, label }: CodeEditorProps) {
  return (
    <textarea
      value={value}
      readOnly={readOnly}
      aria-label={label}
      spellCheck={false}
      data-plain-editor
      onChange={(event) => onChange?.(event.target.value)}
      onKeyDown={(event) => {
        if ((event.ctrlKey || event.metaKey) && event.key.toLowerCase() === "s") {
          event.preventDefault();
          event.stopPropagation();
          onSave?.();
        }
      }}
      className="size-full min-h-0 resize-none bg-transparent p-2.5 font-mono text-[13px] outline-none"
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

export function CodeEditor(props: CodeEditorProps) {
  const plain = <PlainEditor {...props} />;
  return (
    <PlainOnFailure fallback={plain}>
      <Suspense fallback={plain}>
        <MonacoEditor {...props} />
      </Suspense>
    </PlainOnFailure>
  );
}
