import { useEffect, useRef } from "react";
import { createPortal } from "react-dom";
import { cn } from "../../foundation/kit";
import type { VariableSuggestion, VariableSuggestionKind } from "./suggestions";

export interface VariableSuggestionListProps {
  id?: string;
  entries: readonly VariableSuggestion[];
  activeIndex: number;
  top: number;
  left: number;
  width: number;
  onActiveIndexChange: (index: number) => void;
  onAccept: (entry: VariableSuggestion) => void;
  /** A press anywhere outside the list. */
  onClose: () => void;
}

const KIND_CLASSES: Readonly<Record<VariableSuggestionKind, string>> = {
  environment: "text-emerald-600 dark:text-emerald-400",
  folder: "text-blue-600 dark:text-blue-400",
  dynamic: "text-violet-600 dark:text-violet-400",
};

export function VariableSuggestionList({
  id,
  entries,
  activeIndex,
  top,
  left,
  width,
  onActiveIndexChange,
  onAccept,
  onClose,
}: VariableSuggestionListProps) {
  const list = useRef<HTMLDivElement>(null);

  useEffect(() => {
    const onPress = (event: PointerEvent | MouseEvent) => {
      const target = event.target as Node | null;
      if (target && list.current?.contains(target)) return;
      onClose();
    };
    document.addEventListener("mousedown", onPress, true);
    return () => document.removeEventListener("mousedown", onPress, true);
  }, [onClose]);

  useEffect(() => {
    const active = list.current?.querySelector<HTMLElement>(`[data-index="${activeIndex}"]`);
    active?.scrollIntoView?.({ block: "nearest" });
  }, [activeIndex, entries]);

  const empty = entries.length === 0;
  return createPortal(
    <div
      ref={list}
      id={id}
      role="listbox"
      aria-label="Variable suggestions"
      data-variable-suggestions=""
      className={cn(
        "fixed z-50 max-h-64 overflow-y-auto rounded-md border bg-popover p-1 text-popover-foreground shadow-md",
        empty ? "min-w-60" : "min-w-70",
      )}
      style={{ top, left, width }}
      // Keeps the focus in the input while the list is used with the pointer.
      onMouseDown={(event) => event.preventDefault()}
    >
      {empty ? (
        <div className="px-2 py-1.5 text-sm text-muted-foreground">No matching variables</div>
      ) : (
        entries.map((entry, index) => (
          <div
            key={entry.id}
            role="option"
            id={id ? `${id}-${index}` : undefined}
            aria-selected={index === activeIndex}
            data-index={index}
            data-suggestion-kind={entry.kind}
            className={cn(
              "flex cursor-pointer items-center gap-2 rounded-sm px-2 py-1 text-sm",
              index === activeIndex && "bg-accent text-accent-foreground",
            )}
            onMouseEnter={() => onActiveIndexChange(index)}
            onMouseDown={(event) => {
              event.preventDefault();
              onAccept(entry);
            }}
          >
            <span className="min-w-0 flex-1 truncate font-mono">{entry.name}</span>
            {entry.detail ? <span className="max-w-[40%] truncate text-xs text-muted-foreground">{entry.detail}</span> : null}
            <span className={cn("text-[10px] font-semibold uppercase", KIND_CLASSES[entry.kind])}>{entry.sourceLabel}</span>
          </div>
        ))
      )}
    </div>,
    document.body,
  );
}
