import { cn } from "../kit";

/** "pre-request" → "Pre-request", "total" → "Total"; already capital letters stay. */
export function toInitialCapitals(text: string): string {
  return text.replace(/(^|\s)(\p{Ll})/gu, (_, space: string, letter: string) => space + letter.toUpperCase());
}

/** A duration rounded to whole milliseconds, or an em dash when there is none. */
export function formatStageValue(value: number | null | undefined): string {
  return value == null || !Number.isFinite(value) ? "—" : `${Math.round(value)} ms`;
}

export interface TimelineStageRowProps {
  label: string;
  /** Milliseconds. */
  value?: number | null;
  success?: boolean;
  error?: string | null;
}

export function TimelineStageRow({ label, value, success = true, error }: TimelineStageRowProps) {
  return (
    <div className="flex items-start justify-between gap-4 py-1 text-sm">
      <div className="min-w-0">
        <div>{toInitialCapitals(label)}</div>
        {error ? <div className="break-words text-xs text-destructive">{error}</div> : null}
      </div>
      <span className={cn("shrink-0 font-mono tabular-nums", success ? "text-muted-foreground" : "text-destructive")}>
        {formatStageValue(value)}
      </span>
    </div>
  );
}
