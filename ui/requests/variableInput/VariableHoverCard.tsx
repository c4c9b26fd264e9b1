import { Check, Copy } from "lucide-react";
import { forwardRef, useEffect, useRef, useState } from "react";
import { createPortal } from "react-dom";
import { cn } from "../../foundation/kit";
import type { ResolvedScope } from "./resolution";

export interface VariableHoverCardProps {
  name: string;
  value: string | null;
  /** None for an unresolved name. */
  scope: ResolvedScope | null;
  isLive: boolean;
  editing: boolean;
  canEdit: boolean;
  editScope?: "global" | "collection" | null;
  editEnvironmentName?: string | null;
  top: number;
  left: number;
  onSave?: (value: string) => void;
  onCancel?: () => void;
}

const COPY_FEEDBACK_MS = 1500;

const SCOPE_BADGES: Readonly<Record<ResolvedScope | "unresolved", { label: string; className: string }>> = {
  collection: { label: "Collection", className: "bg-amber-500/15 text-amber-600 dark:text-amber-400" },
  global: { label: "Global", className: "bg-blue-500/15 text-blue-600 dark:text-blue-400" },
  folder: { label: "Folder", className: "bg-teal-500/15 text-teal-600 dark:text-teal-400" },
  dynamic: { label: "Dynamic", className: "bg-violet-500/15 text-violet-600 dark:text-violet-400" },
  unresolved: { label: "Unresolved", className: "bg-red-500/15 text-red-600 dark:text-red-400" },
};

export const VariableHoverCard = forwardRef<HTMLDivElement, VariableHoverCardProps>(function VariableHoverCard(
  { name, value, scope, isLive, editing, canEdit, editScope, editEnvironmentName, top, left, onSave, onCancel },
  ref,
) {
  const [copied, setCopied] = useState(false);
  const [draft, setDraft] = useState(value ?? "");
  const input = useRef<HTMLInputElement>(null);
  // Escape cancels, and the blur that follows must not save.
  const settled = useRef(false);
  const badge = SCOPE_BADGES[scope ?? "unresolved"];

  useEffect(() => {
    if (!editing) return;
    settled.current = false;
    const frame = requestAnimationFrame(() => input.current?.focus());
    return () => cancelAnimationFrame(frame);
  }, [editing]);

  useEffect(() => {
    if (!copied) return;
    const timer = setTimeout(() => setCopied(false), COPY_FEEDBACK_MS);
    return () => clearTimeout(timer);
  }, [copied]);

  const copy = () => {
    if (value === null || value === "") return;
    navigator.clipboard?.writeText(value).then(
      () => setCopied(true),
      () => undefined,
    );
  };

  const save = () => {
    if (settled.current || !canEdit) return;
    settled.current = true;
    onSave?.(draft);
  };

  return createPortal(
    <div
      ref={ref}
      role="dialog"
      aria-label={`Variable ${name}`}
      data-variable-card={editing ? "editing" : "showing"}
      className="fixed z-50 w-72 rounded-md border bg-popover p-3 text-popover-foreground shadow-md"
      style={{ top, left }}
      onMouseDown={(event) => {
        const target = event.target as HTMLElement;
        if (!target.closest("input, button")) event.preventDefault();
      }}
    >
      <div className="mb-2 flex items-center gap-2">
        <span className="min-w-0 flex-1 truncate font-mono text-sm font-medium">{name}</span>
        {isLive ? <span className="rounded-md bg-amber-500/15 px-1.5 text-[10px] font-semibold text-amber-600">Unsaved</span> : null}
        <span data-scope-badge="" className={cn("rounded-md px-1.5 text-[10px] font-semibold", badge.className)}>
          {badge.label}
        </span>
      </div>
      {editing ? (
        <div className="space-y-1.5">
          {canEdit && editEnvironmentName ? (
            <div className="text-xs text-muted-foreground">
              Saving to <span className="font-medium text-foreground">{editEnvironmentName}</span> (
              {editScope === "global" ? "Global" : "Collection"})
            </div>
          ) : null}
          <input
            ref={input}
            aria-label={`Value of ${name}`}
            className="h-8 w-full rounded-md border border-input bg-transparent px-2 font-mono text-sm disabled:cursor-not-allowed disabled:opacity-50"
            placeholder="Enter value"
            disabled={!canEdit}
            value={draft}
            spellCheck={false}
            onChange={(event) => setDraft(event.target.value)}
            onKeyDown={(event) => {
              if (event.key === "Enter") {
                event.preventDefault();
                save();
              } else if (event.key === "Escape") {
                event.preventDefault();
                settled.current = true;
                onCancel?.();
              }
            }}
            onBlur={save}
          />
          <div className="text-xs text-muted-foreground">
            {canEdit ? "Enter to save, Esc to cancel" : "Create or select an environment to edit variables."}
          </div>
        </div>
      ) : (
        <div className="space-y-1.5">
          <div className="flex items-center gap-1">
            {value === null ? (
              <div className="flex-1 text-xs italic text-muted-foreground">Not defined in active environments</div>
            ) : (
              <div data-card-value="" className="min-w-0 flex-1 truncate rounded-sm bg-muted px-2 py-1 font-mono text-xs" title={value}>
                {value}
              </div>
            )}
            {value ? (
              <button
                type="button"
                aria-label="Copy value"
                title="Copy value"
                className="rounded-sm p-1 text-muted-foreground hover:bg-accent"
                onClick={copy}
              >
                {copied ? <Check className="size-3.5" /> : <Copy className="size-3.5" />}
              </button>
            ) : null}
          </div>
          {canEdit ? <div className="text-xs text-muted-foreground">Double-click to edit</div> : null}
        </div>
      )}
    </div>,
    document.body,
  );
});
