import { Pin, X } from "lucide-react";
import { useEffect, useRef, useState, type KeyboardEvent, type MouseEvent, type SyntheticEvent } from "react";
import { cn } from "../../foundation/kit";
import { methodClassName } from "../../foundation/model";
import { UNTITLED_REQUEST, isRequestTab, updateDraft, updateTab, useAppDispatch, type TabRecord } from "../../foundation/store";

export interface TabItemProps {
  tab: TabRecord;
  badge: string;
  active: boolean;
  onSelect: () => void;
  onClose: (event: SyntheticEvent) => void;
  onPin: (event: SyntheticEvent) => void;
}

const KIND_BADGES = new Set(["RUN", "SET", "GIT"]);

export function TabItem({ tab, badge, active, onSelect, onClose, onPin }: TabItemProps) {
  const dispatch = useAppDispatch();
  const [editing, setEditing] = useState(false);
  const [text, setText] = useState(tab.title);
  const cancelled = useRef(false);
  const field = useRef<HTMLInputElement>(null);
  const renamable = isRequestTab(tab);

  useEffect(() => {
    if (!editing) setText(tab.title);
  }, [tab.title, editing]);

  useEffect(() => {
    if (editing) field.current?.select();
  }, [editing]);

  const commit = () => {
    const name = text.trim() || UNTITLED_REQUEST;
    dispatch(updateDraft({ tabId: tab.id, changes: { name } }));
    dispatch(updateTab({ id: tab.id, changes: { title: name, unsaved: true } }));
    setEditing(false);
  };

  const onFieldKey = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "Enter") {
      event.preventDefault();
      commit();
    } else if (event.key === "Escape") {
      event.preventDefault();
      cancelled.current = true;
      setText(tab.title);
      setEditing(false);
    }
  };

  const onBlur = () => {
    if (cancelled.current) {
      cancelled.current = false;
      return;
    }
    commit();
  };

  const onMouseDown = (event: MouseEvent) => {
    if (event.button !== 1 || editing) return;
    event.preventDefault();
    onClose(event);
  };

  const stop = (event: SyntheticEvent) => event.stopPropagation();

  return (
    <div
      role="tab"
      data-tab-id={tab.id}
      aria-selected={active}
      onClick={() => {
        if (!editing) onSelect();
      }}
      onMouseDown={onMouseDown}
      className={cn(
        "group flex h-8 shrink-0 cursor-pointer items-center gap-1.5 border-r border-border px-2.5 text-xs",
        editing ? "max-w-[260px]" : "max-w-[200px]",
        active ? "bg-background text-foreground" : "text-muted-foreground hover:bg-accent/50",
      )}
    >
      <span className={cn("shrink-0 text-[10px] font-bold", !KIND_BADGES.has(badge) && methodClassName(badge))}>{badge}</span>
      {editing ? (
        <input
          ref={field}
          autoFocus
          value={text}
          aria-label="Tab title"
          onChange={(event) => setText(event.target.value)}
          onKeyDown={onFieldKey}
          onBlur={onBlur}
          onClick={stop}
          onMouseDown={stop}
          className="h-5 min-w-0 flex-1 rounded-sm border border-input bg-background px-1 text-xs text-foreground outline-none"
        />
      ) : (
        <span
          className="min-w-0 truncate"
          title={renamable ? `${tab.title} — double-click to rename` : tab.title}
          onDoubleClick={(event) => {
            if (!renamable) return;
            event.stopPropagation();
            setText(tab.title);
            setEditing(true);
          }}
        >
          {tab.title}
        </span>
      )}
      {tab.unsaved && !editing && <span title="Unsaved changes" className="size-1.5 shrink-0 rounded-full bg-amber-500" />}
      <button
        type="button"
        title={tab.pinned ? "Unpin tab" : "Pin tab"}
        aria-label={tab.pinned ? "Unpin tab" : "Pin tab"}
        onMouseDown={stop}
        onClick={onPin}
        className={cn(
          "shrink-0 rounded-sm p-0.5 hover:bg-accent",
          tab.pinned ? "opacity-100" : active ? "opacity-60" : "opacity-0 group-hover:opacity-100",
        )}
      >
        <Pin className={cn("size-3", tab.pinned && "fill-current")} />
      </button>
      <button
        type="button"
        title="Close tab (Ctrl+W)"
        aria-label="Close tab"
        onMouseDown={stop}
        onClick={onClose}
        className={cn("shrink-0 rounded-sm p-0.5 hover:bg-accent hover:opacity-100", active ? "opacity-70" : "opacity-0 group-hover:opacity-100")}
      >
        <X className="size-3" />
      </button>
    </div>
  );
}
