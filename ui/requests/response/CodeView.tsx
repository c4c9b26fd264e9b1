import { Component, lazy, Suspense, type ReactNode } from "react";

export interface CodeViewProps {
  value: string;
  /** The code editor's language id. */
  language: string;
  /** "vs" or "vs-dark". */
  theme: string;
  fontSize?: number;
}

// The editor is a large part of the program; it loads on first use, never at boot.
const MonacoCodeView = lazy(() => import("./MonacoCodeView"));

function PlainCodeView({ value }: { value: string }) {
  return <pre className="size-full min-h-0 overflow-auto whitespace-pre-wrap break-words p-2.5 font-mono text-xs">{value}</pre>;
}

/** Shows the text plainly if the editor cannot load, so the body is never lost. */
class PlainOnFailure extends Component<{ value: string; children: ReactNode }, { failed: boolean }> {
  state = { failed: false };
  static getDerivedStateFromError() {
    return { failed: true };
  }
  componentDidCatch(error: unknown) {
    console.error("[korvane] the code editor could not load:", error);
  }
  render() {
    return this.state.failed ? <PlainCodeView value={this.props.value} /> : this.props.children;
  }
}

/** A read-only code view; until the editor has loaded it shows the text plainly. */
export function CodeView(props: CodeViewProps) {
  return (
    <PlainOnFailure value={props.value}>
      <Suspense fallback={<PlainCodeView value={props.value} />}>
        <MonacoCodeView {...props} />
      </Suspense>
    </PlainOnFailure>
  );
}
