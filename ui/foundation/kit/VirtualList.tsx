import { useLayoutEffect, useRef, useState, type ReactNode } from "react";
import { cn } from "./cn";

export const VIRTUALISE_ABOVE = 80;
const INITIAL_VIEWPORT_HEIGHT = 320;

export interface VirtualListProps<T> {
  items: readonly T[];
  rowHeight?: number;
  overscan?: number;
  itemKey: (item: T, index: number) => string;
  renderRow: (item: T, index: number) => ReactNode;
  empty: ReactNode;
  className?: string;
}

/** The index range built for a scroll position: [start, end). */
export function visibleRange(count: number, scrollTop: number, viewportHeight: number, rowHeight: number, overscan: number): [number, number] {
  const start = Math.max(0, Math.floor(scrollTop / rowHeight) - overscan);
  const end = Math.min(count, start + Math.ceil(Math.max(viewportHeight, 1) / rowHeight) + 2 * overscan);
  return [start, end];
}

export function VirtualList<T>({ items, rowHeight = 28, overscan = 8, itemKey, renderRow, empty, className }: VirtualListProps<T>) {
  const container = useRef<HTMLDivElement>(null);
  const [scrollTop, setScrollTop] = useState(0);
  const [viewportHeight, setViewportHeight] = useState(INITIAL_VIEWPORT_HEIGHT);
  const virtual = items.length > VIRTUALISE_ABOVE;

  useLayoutEffect(() => {
    const element = container.current;
    if (!virtual || !element || typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(() => setViewportHeight(element.clientHeight));
    observer.observe(element);
    return () => observer.disconnect();
  }, [virtual]);

  if (items.length === 0) return <>{empty}</>;
  if (!virtual) {
    return (
      <div className={cn("h-full overflow-auto", className)}>
        {items.map((item, index) => (
          <div key={itemKey(item, index)}>{renderRow(item, index)}</div>
        ))}
      </div>
    );
  }

  const [start, end] = visibleRange(items.length, scrollTop, viewportHeight, rowHeight, overscan);
  const rows: ReactNode[] = [];
  for (let index = start; index < end; index += 1) {
    rows.push(
      <div key={itemKey(items[index], index)} className="absolute left-0 right-0" style={{ top: index * rowHeight, height: rowHeight }}>
        {renderRow(items[index], index)}
      </div>,
    );
  }
  return (
    <div
      ref={container}
      data-virtual-list=""
      className={cn("h-full min-h-[120px] overflow-auto", className)}
      onScroll={(event) => setScrollTop(event.currentTarget.scrollTop)}
    >
      <div className="relative" style={{ height: items.length * rowHeight }}>
        {rows}
      </div>
    </div>
  );
}
