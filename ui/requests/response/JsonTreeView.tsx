import JsonView, { type SemicolonProps } from "@uiw/react-json-view";
import { useEffect, useRef, useState, type CSSProperties, type MouseEvent, type ReactNode } from "react";
import { cn } from "../../foundation/kit";
import { jsonAccessPath } from "./responseFormat";

interface Copied {
  path: string;
  left: number;
  top: number;
}

const BUBBLE_MS = 2000;

const TREE_STYLE = {
  "--w-rjv-background-color": "transparent",
  fontFamily: "ui-monospace, SFMono-Regular, Menlo, monospace",
  fontSize: 12,
} as CSSProperties;

/** An expandable tree of a JSON object or array; clicking a key copies the script path to it. */
export function JsonTreeView({ value }: { value: object }) {
  const [copied, setCopied] = useState<Copied | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);

  const copyPath = (keys: ReadonlyArray<string | number>, event: MouseEvent<HTMLElement>) => {
    // The key belongs to the node's row, whose click would fold the node.
    event.stopPropagation();
    const path = jsonAccessPath(keys);
    const box = event.currentTarget.getBoundingClientRect();
    setCopied({ path, left: box.left + box.width / 2, top: box.top - 6 });
    clearTimeout(timer.current);
    timer.current = setTimeout(() => setCopied(null), BUBBLE_MS);
    // A refused write is ignored: the bubble still shows the path to copy by hand.
    navigator.clipboard?.writeText(path).catch(() => {});
  };

  const ObjectKey = ({ namespace = [], children, className, style }: SemicolonProps & { children?: ReactNode }) => {
    const path = jsonAccessPath(namespace);
    return (
      <span
        className={cn(className, "cursor-pointer rounded-sm", copied?.path === path && "bg-muted")}
        style={style}
        role="button"
        title="Click to copy access path"
        data-json-path={path}
        onClick={(event) => copyPath(namespace, event)}
      >
        {children}
      </span>
    );
  };

  return (
    <div className="relative size-full min-h-0 overflow-auto p-2">
      <JsonView
        value={value}
        collapsed={3}
        displayDataTypes={false}
        displayObjectSize={false}
        enableClipboard={false}
        shortenTextAfterLength={0}
        style={TREE_STYLE}
        components={{ objectKey: ObjectKey }}
      />
      {copied ? (
        <div
          role="status"
          className="pointer-events-none fixed z-50 -translate-x-1/2 -translate-y-full break-all rounded-md border bg-popover px-2 py-1 font-mono text-xs text-popover-foreground shadow-md"
          style={{ left: copied.left, top: copied.top, maxWidth: "min(90vw, 28rem)" }}
        >
          <span data-copied-path>{copied.path}</span> <span className="font-sans text-muted-foreground">copied</span>
        </div>
      ) : null}
    </div>
  );
}
