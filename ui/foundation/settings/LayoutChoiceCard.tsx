import type { ReactNode } from "react";
import { cn } from "../kit";

export interface LayoutChoiceCardProps {
  selected: boolean;
  title: string;
  description: string;
  onSelect: () => void;
  preview: ReactNode;
}

export function LayoutChoiceCard({ selected, title, description, onSelect, preview }: LayoutChoiceCardProps) {
  return (
    <button
      type="button"
      aria-pressed={selected}
      onClick={onSelect}
      className={cn(
        "flex flex-col gap-2 rounded-md border p-3 text-left transition-colors hover:bg-accent focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring",
        selected ? "border-primary bg-primary/5 ring-1 ring-primary" : "border-border bg-background",
      )}
    >
      {preview}
      <span className="text-sm font-medium">{title}</span>
      <span className="text-xs text-muted-foreground">{description}</span>
    </button>
  );
}
