import { useCallback, useEffect, useId, useLayoutEffect, useMemo, useRef, useState, type ComponentProps, type FocusEvent, type KeyboardEvent, type MouseEvent } from "react";
import { cn } from "../../foundation/kit";
import { useVariableEditing, useVariableResolver, useVariableSuggestionsForFolder } from "./hooks";
import { placeSuggestionList } from "./placement";
import { findOpenReference, insertVariableReference, splitVariableSegments } from "./references";
import type { VariableSuggestion } from "./suggestions";
import { useInputUndoHistory } from "./undoHistory";
import { VariableHoverCard } from "./VariableHoverCard";
import { VariableSuggestionList } from "./VariableSuggestionList";

type NativeInputProps = Omit<ComponentProps<"input">, "value" | "onChange" | "size" | "type" | "defaultValue">;

export interface VariableInputProps extends NativeInputProps {
  value: string;
  onChange: (value: string) => void;
  /** The folder that holds the request; none outside any collection. */
  collectionId?: string | null;
  placeholder?: string;
  className?: string;
  /** Classes of the text box and of the highlight layer drawn under it, which must line up (room for controls over the field's end). */
  fieldClassName?: string;
  inputSize?: "sm" | "default";
  enableSuggestions?: boolean;
  enableUndoRedo?: boolean;
}

interface SuggestionState {
  open: boolean;
  query: string;
  activeIndex: number;
  top: number;
  left: number;
  width: number;
}

interface CardTarget {
  name: string;
  top: number;
  left: number;
}

const CLOSED: SuggestionState = { open: false, query: "", activeIndex: 0, top: 0, left: 0, width: 320 };
const CARD_OFFSET = 6;

// The colours a reference takes; the text input above it is transparent.
export const RESOLVED_CLASS = "text-[#49cc90]";
export const UNRESOLVED_CLASS = "text-amber-500 underline decoration-dotted decoration-amber-500";

const SIZE_CLASSES = { default: "h-9 text-sm", sm: "h-8 text-xs" } as const;

/** A single-line field whose `{{name}}` references are coloured, completed, explained on hover and editable in place. */
export function VariableInput({
  value,
  onChange,
  collectionId = null,
  placeholder,
  className,
  fieldClassName,
  inputSize = "default",
  enableSuggestions = true,
  enableUndoRedo = true,
  onFocus,
  onBlur,
  onKeyDown,
  onMouseMove,
  onMouseLeave,
  onMouseDown,
  onDoubleClick,
  onScroll,
  onSelect,
  ...inputProps
}: VariableInputProps) {
  const input = useRef<HTMLInputElement>(null);
  const layer = useRef<HTMLDivElement>(null);
  const card = useRef<HTMLDivElement>(null);
  const listId = useId();
  const [suggestions, setSuggestions] = useState<SuggestionState>(CLOSED);
  const [hover, setHover] = useState<CardTarget | null>(null);
  const [editTarget, setEditTarget] = useState<CardTarget | null>(null);
  const pointer = useRef<{ x: number; y: number } | null>(null);
  const frame = useRef<number | null>(null);

  const resolution = useVariableResolver(collectionId);
  const editing = useVariableEditing(collectionId);
  const suggest = useVariableSuggestionsForFolder(collectionId);
  const history = useInputUndoHistory(value, onChange, enableUndoRedo);

  const entries = useMemo(() => (suggestions.open ? suggest(suggestions.query) : []), [suggest, suggestions.open, suggestions.query]);
  const activeIndex = Math.min(suggestions.activeIndex, Math.max(0, entries.length - 1));

  // Read by selection events, which may fire before the closing render has landed.
  const listOpen = useRef(false);
  const closeList = useCallback(() => {
    listOpen.current = false;
    setSuggestions((current) => (current.open ? { ...current, open: false } : current));
  }, []);

  const updateSuggestions = useCallback(
    (text: string, caret: number | null) => {
      const element = input.current;
      const reference = caret === null ? null : findOpenReference(text, caret);
      if (!enableSuggestions || editTarget || !element || !reference) {
        closeList();
        return;
      }
      const placement = placeSuggestionList(element.getBoundingClientRect());
      setHover(null);
      listOpen.current = true;
      setSuggestions((current) => ({
        open: true,
        query: reference.query,
        activeIndex: current.open && current.query === reference.query ? current.activeIndex : 0,
        ...placement,
      }));
    },
    [enableSuggestions, editTarget, closeList],
  );

  const accept = useCallback(
    (entry: VariableSuggestion) => {
      const element = input.current;
      const text = element?.value ?? value;
      const reference = findOpenReference(text, element?.selectionStart ?? -1);
      closeList();
      if (!reference) return;
      const inserted = insertVariableReference(text, reference, entry);
      history.pushChange(inserted.text);
      requestAnimationFrame(() => {
        const target = input.current;
        if (!target) return;
        target.focus();
        target.setSelectionRange(inserted.caret, inserted.caret);
      });
    },
    [value, history, closeList],
  );

  const syncScroll = () => {
    if (layer.current && input.current) layer.current.scrollLeft = input.current.scrollLeft;
  };
  // In the commit, so that a key leaves no effect to run after it.
  useLayoutEffect(syncScroll, [value]);

  // The reference segment under a point, found with the text input out of the way.
  const segmentAt = (x: number, y: number): HTMLElement | null => {
    const element = input.current;
    if (!element || typeof document.elementFromPoint !== "function") return null;
    const previous = element.style.pointerEvents;
    element.style.pointerEvents = "none";
    const hit = document.elementFromPoint(x, y);
    element.style.pointerEvents = previous;
    const segment = hit instanceof HTMLElement ? hit.closest<HTMLElement>("[data-var-name]") : null;
    return segment && layer.current?.contains(segment) ? segment : null;
  };

  const targetOf = (segment: HTMLElement): CardTarget => {
    const rect = segment.getBoundingClientRect();
    return { name: segment.dataset.varName ?? "", top: rect.bottom + CARD_OFFSET, left: rect.left };
  };

  const cancelSample = () => {
    if (frame.current !== null) cancelAnimationFrame(frame.current);
    frame.current = null;
  };
  useEffect(() => cancelSample, []);

  const sample = () => {
    frame.current = null;
    const at = pointer.current;
    if (!at || suggestions.open || editTarget) return;
    const segment = segmentAt(at.x, at.y);
    setHover(segment ? targetOf(segment) : null);
  };

  const handleMouseMove = (event: MouseEvent<HTMLInputElement>) => {
    onMouseMove?.(event);
    if (suggestions.open || editTarget) return;
    pointer.current = { x: event.clientX, y: event.clientY };
    if (frame.current === null) frame.current = requestAnimationFrame(sample);
  };

  const handleMouseLeave = (event: MouseEvent<HTMLInputElement>) => {
    onMouseLeave?.(event);
    cancelSample();
    pointer.current = null;
    setHover(null);
  };

  const openEditCard = (segment: HTMLElement) => {
    cancelSample();
    setHover(null);
    closeList();
    setEditTarget(targetOf(segment));
  };

  const handleMouseDown = (event: MouseEvent<HTMLInputElement>) => {
    onMouseDown?.(event);
    // The second press of a double-click on a reference must not select a word.
    if (event.detail >= 2 && segmentAt(event.clientX, event.clientY)) event.preventDefault();
  };

  const handleDoubleClick = (event: MouseEvent<HTMLInputElement>) => {
    onDoubleClick?.(event);
    const segment = segmentAt(event.clientX, event.clientY);
    if (!segment) return;
    event.preventDefault();
    openEditCard(segment);
  };

  // The edit card closes on a press outside it and the input.
  useEffect(() => {
    if (!editTarget) return;
    const onPress = (event: Event) => {
      const target = event.target as Node | null;
      if (target && (card.current?.contains(target) || input.current?.contains(target))) return;
      // A focused value field saves on the blur this press brings, and that closes the card.
      if (card.current?.contains(document.activeElement)) return;
      setEditTarget(null);
    };
    document.addEventListener("mousedown", onPress, true);
    return () => document.removeEventListener("mousedown", onPress, true);
  }, [editTarget]);

  const handleKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    const modifier = event.ctrlKey || event.metaKey;
    const key = event.key.toLowerCase();
    if (enableUndoRedo && modifier && !event.altKey) {
      if (key === "z" && !event.shiftKey) {
        event.preventDefault();
        history.undo();
        closeList();
        return;
      }
      if (key === "y" || (key === "z" && event.shiftKey)) {
        event.preventDefault();
        history.redo();
        closeList();
        return;
      }
    }
    if (suggestions.open) {
      const count = entries.length;
      switch (event.key) {
        case "ArrowDown":
          event.preventDefault();
          setSuggestions((current) => ({ ...current, activeIndex: count === 0 ? 0 : (activeIndex + 1) % count }));
          return;
        case "ArrowUp":
          event.preventDefault();
          setSuggestions((current) => ({ ...current, activeIndex: count === 0 ? 0 : (activeIndex - 1 + count) % count }));
          return;
        case "Enter":
        case "Tab":
          if (count > 0) {
            event.preventDefault();
            accept(entries[activeIndex]);
            return;
          }
          break;
        case "Escape":
          event.preventDefault();
          closeList();
          return;
      }
    }
    onKeyDown?.(event);
  };

  const handleBlur = (event: FocusEvent<HTMLInputElement>) => {
    setTimeout(() => {
      const active = document.activeElement;
      const list = document.getElementById(listId);
      if (active === input.current || (active && list?.contains(active))) return;
      closeList();
    }, 0);
    onBlur?.(event);
  };

  const highlighted = value.includes("{{");
  const segments = useMemo(() => (highlighted ? splitVariableSegments(value) : []), [highlighted, value]);

  const editableName = (name: string): boolean => {
    const scope = resolution.resolveVariable(name)?.scope;
    return editing.canEdit && scope !== "folder" && scope !== "dynamic";
  };

  const shownCard = editTarget ?? (suggestions.open ? null : hover);
  const cardName = shownCard?.name ?? null;
  // A dynamic value is generated anew per look, not per render.
  const resolvedCardValue = useMemo(() => (cardName === null ? null : resolution.resolveVariable(cardName)), [cardName, resolution]);
  const cardTarget = cardName !== null && editTarget ? editing.getEditTarget(cardName) : null;

  const sizeClass = SIZE_CLASSES[inputSize];
  const shared = cn("px-3 font-mono", fieldClassName);
  return (
    <div className={cn("relative w-full min-w-0", sizeClass, className)} data-variable-input="">
      {highlighted ? (
        <div aria-hidden="true" data-variable-layer="" className={cn("absolute inset-0 flex items-center border border-transparent", shared)}>
          {/* Clipped at the padding, where the text input clips its own text, and scrolled with it. */}
          <div ref={layer} className="min-w-0 flex-1 overflow-hidden whitespace-pre">
            {segments.map((segment) =>
              segment.type === "text" ? (
                <span key={segment.start}>{segment.text}</span>
              ) : (
                <span
                  key={segment.start}
                  data-var-name={segment.name}
                  data-resolved={resolution.resolveVariable(segment.name ?? "") ? "true" : "false"}
                  className={cn(
                    resolution.resolveVariable(segment.name ?? "") ? RESOLVED_CLASS : UNRESOLVED_CLASS,
                    editableName(segment.name ?? "") ? "cursor-pointer" : "cursor-default",
                  )}
                >
                  {segment.text}
                </span>
              ),
            )}
          </div>
        </div>
      ) : null}
      <input
        {...inputProps}
        ref={input}
        type="text"
        value={value}
        placeholder={placeholder}
        spellCheck={false}
        autoComplete="off"
        autoCorrect="off"
        autoCapitalize="off"
        aria-haspopup={enableSuggestions ? "listbox" : undefined}
        aria-autocomplete={enableSuggestions ? "list" : undefined}
        aria-expanded={enableSuggestions ? suggestions.open : undefined}
        aria-controls={suggestions.open ? listId : undefined}
        className={cn(
          "relative flex size-full rounded-md border border-input bg-transparent py-1 placeholder:text-muted-foreground focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring disabled:cursor-not-allowed disabled:opacity-50",
          shared,
          highlighted && "text-transparent caret-foreground",
          hover && editableName(hover.name) && "cursor-pointer",
        )}
        onChange={(event) => {
          const text = event.target.value;
          history.pushChange(text);
          updateSuggestions(text, event.target.selectionStart);
        }}
        onFocus={(event) => {
          updateSuggestions(event.target.value, event.target.selectionStart);
          onFocus?.(event);
        }}
        onBlur={handleBlur}
        onKeyDown={handleKeyDown}
        onSelect={(event) => {
          onSelect?.(event);
          syncScroll();
          if (listOpen.current) updateSuggestions(event.currentTarget.value, event.currentTarget.selectionStart);
        }}
        onScroll={(event) => {
          onScroll?.(event);
          syncScroll();
        }}
        onMouseMove={handleMouseMove}
        onMouseLeave={handleMouseLeave}
        onMouseDown={handleMouseDown}
        onDoubleClick={handleDoubleClick}
      />
      {suggestions.open ? (
        <VariableSuggestionList
          id={listId}
          entries={entries}
          activeIndex={activeIndex}
          top={suggestions.top}
          left={suggestions.left}
          width={suggestions.width}
          onActiveIndexChange={(index) => setSuggestions((current) => ({ ...current, activeIndex: index }))}
          onAccept={accept}
          onClose={closeList}
        />
      ) : null}
      {shownCard ? (
        <VariableHoverCard
          key={`${shownCard.name}:${editTarget ? "edit" : "show"}`}
          ref={card}
          name={shownCard.name}
          value={resolvedCardValue?.value ?? null}
          scope={resolvedCardValue?.scope ?? null}
          isLive={resolvedCardValue?.isLive ?? false}
          editing={editTarget !== null}
          canEdit={editableName(shownCard.name)}
          editScope={cardTarget?.scope ?? null}
          editEnvironmentName={cardTarget?.env.name ?? null}
          top={shownCard.top}
          left={shownCard.left}
          onSave={(text) => {
            editing.updateVariable(shownCard.name, text);
            setEditTarget(null);
          }}
          onCancel={() => setEditTarget(null)}
        />
      ) : null}
    </div>
  );
}
