import { Check, Copy } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { Button } from "../../foundation/kit";
import { CodeEditorPane } from "./CodeEditorPane";

export interface CodeSnippetViewProps {
  code: string;
  language: string;
  theme: string;
}

const COPIED_FOR_MS = 1500;
const MIN_HEIGHT = 320;
const START_HEIGHT = 360;

/** The height of the element, rounded down, followed while it is above 0. */
function useFollowedHeight(start: number) {
  const box = useRef<HTMLDivElement>(null);
  const [height, setHeight] = useState(start);
  useEffect(() => {
    const element = box.current;
    if (!element || typeof ResizeObserver !== "function") return;
    const observer = new ResizeObserver(() => {
      const next = Math.floor(element.getBoundingClientRect().height);
      if (next > 0) setHeight(next);
    });
    observer.observe(element);
    return () => observer.disconnect();
  }, []);
  return { box, height };
}

export function CodeSnippetView({ code, language, theme }: CodeSnippetViewProps) {
  const [copied, setCopied] = useState(false);
  const [failed, setFailed] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const { box, height } = useFollowedHeight(START_HEIGHT);

  useEffect(() => () => clearTimeout(timer.current), []);

  const copy = async () => {
    setFailed(false);
    try {
      await navigator.clipboard.writeText(code);
    } catch {
      clearTimeout(timer.current);
      timer.current = undefined;
      setCopied(false);
      setFailed(true);
      return;
    }
    setCopied(true);
    // Counted from the success that showed "Copied"; later ones do not lengthen it.
    if (timer.current === undefined) {
      timer.current = setTimeout(() => {
        timer.current = undefined;
        setCopied(false);
      }, COPIED_FOR_MS);
    }
  };

  return (
    <div ref={box} className="relative h-full w-full" style={{ minHeight: MIN_HEIGHT }}>
      <CodeEditorPane code={code} language={language} theme={theme} height={Math.max(height, MIN_HEIGHT)} />
      <div className="absolute right-3 top-2 z-10 flex items-center gap-2">
        {failed && (
          <span role="status" className="text-xs text-destructive">
            Copy failed
          </span>
        )}
        <Button type="button" size="sm" variant="secondary" aria-label={copied ? "Copied" : "Copy code"} onClick={() => void copy()}>
          {copied ? <Check className="size-4" /> : <Copy className="size-4" />}
          {copied ? "Copied" : "Copy"}
        </Button>
      </div>
      <span className="sr-only" aria-live="polite">
        {copied ? "Code copied to clipboard" : ""}
      </span>
    </div>
  );
}
