import { Loader2, RefreshCw } from "lucide-react";
import { Button, cn } from "../../foundation/kit";
import { schemaStatusText, type SchemaCacheEntry } from "../graphql";

export interface SchemaStatusBarProps {
  entry: SchemaCacheEntry | null;
  fetching: boolean;
  error: string | null;
  docsOpen: boolean;
  onFetch(): void;
  onToggleDocs(): void;
}

export function SchemaStatusBar({ entry, fetching, error, docsOpen, onFetch, onToggleDocs }: SchemaStatusBarProps) {
  const status = schemaStatusText({ error, entry });
  return (
    <div className="flex min-w-0 flex-1 items-center gap-2">
      <Button variant="outline" size="sm" disabled={fetching} onClick={onFetch}>
        {fetching ? <Loader2 className="size-3.5 animate-spin" aria-hidden /> : <RefreshCw className="size-3.5" aria-hidden />}
        {entry ? "Refresh schema" : "Fetch schema"}
      </Button>
      <Button variant={docsOpen ? "secondary" : "ghost"} size="sm" aria-pressed={docsOpen} onClick={onToggleDocs}>
        Docs
      </Button>
      <span data-schema-status className={cn("min-w-0 truncate text-xs", error ? "text-destructive" : "text-muted-foreground")} title={status}>
        {status}
      </span>
    </div>
  );
}
