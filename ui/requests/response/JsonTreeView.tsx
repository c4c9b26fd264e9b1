import { ChevronRight } from "lucide-react";
import { useEffect, useLayoutEffect, useMemo, useReducer, useRef, useState, type MouseEvent } from "react";
import { cn } from "../../foundation/kit";
import { JsonTreeRows, toContentTop, toScrollTop, treeScroll, type JsonKey, type JsonTreeRow } from "./jsonTreeRows";
import { jsonAccessPath } from "./responseFormat";

interface Copied {
  path: string;
  left: number;
  top: number;
}

const BUBBLE_MS = 2000;
const ROW_HEIGHT = 18;
const INDENT = 14;
const PADDING = 8;
const OVERSCAN = 12;
// jsdom and a panel not laid out yet report a height of 0; draw a screenful anyway.
const FALLBACK_VIEWPORT_HEIGHT = 600;
// Well under the element heights Chromium and WebKit can lay out.
const MAX_SPACER_HEIGHT = 8_000_000;

const VALUE_CLASSES = {
  string: "text-emerald-700 dark:text-emerald-400",
  number: "text-blue-700 dark:text-blue-400",
  boolean: "text-violet-700 dark:text-violet-400",
  null: "text-muted-foreground",
};

function scalarText(value: unknown): [string, string] {
  if (value === null) return ["null", VALUE_CLASSES.null];
  if (typeof value === "string") return [JSON.stringify(value), VALUE_CLASSES.string];
  if (typeof value === "number") return [String(value), VALUE_CLASSES.number];
  if (typeof value === "boolean") return [String(value), VALUE_CLASSES.boolean];
  if (Array.isArray(value)) return ["[]", ""];
  return ["{}", ""];
}

function keyLabel(key: JsonKey): string {
  return typeof key === "number" ? String(key) : JSON.stringify(key);
}

/** An expandable tree of a JSON object or array; clicking a key copies the script path to it. */
export function JsonTreeView({ value }: { value: object }) {
  const tree = useMemo(() => new JsonTreeRows(value), [value]);
  // The row model is mutable; a toggle bumps this to draw it again.
  const [, redraw] = useReducer((revision: number) => revision + 1, 0);
  const [copied, setCopied] = useState<Copied | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);

  const scroller = useRef<HTMLDivElement>(null);
  const [measuredHeight, setMeasuredHeight] = useState(0);
  // The content offset at the top of the viewport: kept across toggles, so the
  // rows above a toggled node stay put even while the spacer is scaled.
  const [contentTop, setContentTop] = useState(0);

  useLayoutEffect(() => {
    const element = scroller.current;
    if (!element) return;
    setMeasuredHeight(element.clientHeight);
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(() => setMeasuredHeight(element.clientHeight));
    observer.observe(element);
    return () => observer.disconnect();
  }, []);

  const viewportHeight = measuredHeight > 0 ? measuredHeight : FALLBACK_VIEWPORT_HEIGHT;
  const rowCount = tree.rowCount;
  const scroll = treeScroll(rowCount, ROW_HEIGHT, PADDING, viewportHeight, MAX_SPACER_HEIGHT);
  const shownTop = Math.min(contentTop, Math.max(0, scroll.contentHeight - viewportHeight));
  const scrollTop = toScrollTop(scroll, shownTop);
  const start = Math.max(0, Math.floor((shownTop - PADDING) / ROW_HEIGHT) - OVERSCAN);
  const rows = tree.rows(start, Math.ceil(viewportHeight / ROW_HEIGHT) + 2 * OVERSCAN);
  // Where the first drawn row sits inside the spacer.
  const windowTop = scrollTop + PADDING + start * ROW_HEIGHT - shownTop;

  useLayoutEffect(() => {
    const element = scroller.current;
    if (element && Math.abs(element.scrollTop - scrollTop) > 1) element.scrollTop = scrollTop;
  });

  const copyPath = (keys: readonly JsonKey[], event: MouseEvent<HTMLElement>) => {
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

  const toggle = (keys: readonly JsonKey[], event: MouseEvent<HTMLElement>) => {
    event.stopPropagation();
    tree.toggle(keys);
    redraw();
  };

  const renderRow = (row: JsonTreeRow, index: number) => {
    const depth = row.keys.length;
    const foldable = row.kind === "open" || row.kind === "collapsed";
    const isArray = Array.isArray(row.value);
    const path = depth > 0 && row.kind !== "close" ? jsonAccessPath(row.keys) : null;
    let body;
    if (row.kind === "close") body = <span className="text-muted-foreground">{isArray ? "]" : "}"}</span>;
    else if (row.kind === "open") body = <span className="text-muted-foreground">{isArray ? "[" : "{"}</span>;
    else if (row.kind === "collapsed") body = <span className="text-muted-foreground">{isArray ? "[…]" : "{…}"}</span>;
    else {
      const [text, className] = scalarText(row.value);
      body = <span className={className}>{text}</span>;
    }
    return (
      <div
        key={start + index}
        className={cn("whitespace-pre", foldable && "cursor-pointer hover:bg-accent/40")}
        style={{ height: ROW_HEIGHT, lineHeight: `${ROW_HEIGHT}px`, paddingLeft: depth * INDENT }}
        onClick={foldable ? (event) => toggle(row.keys, event) : undefined}
      >
        {foldable ? (
          <button
            type="button"
            aria-label={row.kind === "open" ? "Collapse" : "Expand"}
            aria-expanded={row.kind === "open"}
            className="inline-flex w-4 items-center justify-center align-middle text-muted-foreground"
            onClick={(event) => toggle(row.keys, event)}
          >
            <ChevronRight className={cn("size-3 transition-transform", row.kind === "open" && "rotate-90")} />
          </button>
        ) : (
          <span className="inline-block w-4" />
        )}
        {path !== null ? (
          <>
            <span
              className={cn("cursor-pointer rounded-sm", copied?.path === path && "bg-muted")}
              role="button"
              title="Click to copy access path"
              data-json-path={path}
              onClick={(event) => copyPath(row.keys, event)}
            >
              {keyLabel(row.keys[depth - 1])}
            </span>
            <span className="text-muted-foreground">: </span>
          </>
        ) : null}
        {body}
      </div>
    );
  };

  return (
    <div
      ref={scroller}
      className="relative size-full min-h-0 overflow-auto"
      style={{ fontFamily: "var(--font-mono)", fontSize: 12 }}
      onScroll={(event) => setContentTop(toContentTop(scroll, event.currentTarget.scrollTop))}
    >
      <div className="relative" style={{ height: scroll.spacerHeight }}>
        <div className="absolute left-0 min-w-full px-2" style={{ top: windowTop }}>
          {rows.map(renderRow)}
        </div>
      </div>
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
