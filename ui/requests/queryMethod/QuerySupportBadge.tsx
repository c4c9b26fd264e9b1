import { Button, cn } from "../../foundation/kit";
import type { HttpResponsePayload } from "../../foundation/host";
import { effectiveQuerySupportStatus, isQueryMethodRejected, querySupportLabel, type QueryCapability } from "./capability";

export interface QuerySupportBadgeProps {
  method: string;
  response: Pick<HttpResponsePayload, "status" | "error"> | null | undefined;
  capability?: QueryCapability | null;
  onRetryAs?: (method: "POST" | "GET") => void;
}

const STATUS_CLASS = { supported: "text-green-600 dark:text-green-400", rejected: "text-destructive" } as const;

export function QuerySupportBadge({ method, response, capability, onRetryAs }: QuerySupportBadgeProps) {
  const isQuery = (method ?? "").toUpperCase() === "QUERY";
  if (!isQuery && !capability) return null;
  const status = effectiveQuerySupportStatus(method, response, capability);
  if (!isQuery && status === "unknown") return null;
  const retry = isQueryMethodRejected(method, response) && onRetryAs;
  return (
    <span className="inline-flex items-center gap-1.5 text-xs">
      <span className="text-muted-foreground">·</span>
      <span className={cn(status === "supported" || status === "rejected" ? STATUS_CLASS[status] : "text-muted-foreground")}>{querySupportLabel(status)}</span>
      {retry && (
        <>
          <Button variant="outline" size="sm" className="h-5 px-1.5" title="Retry as POST" onClick={() => onRetryAs("POST")}>
            → POST
          </Button>
          <Button variant="outline" size="sm" className="h-5 px-1.5" title="Retry as GET (body dropped)" onClick={() => onRetryAs("GET")}>
            → GET
          </Button>
        </>
      )}
    </span>
  );
}
QuerySupportBadge.displayName = "QuerySupportBadge";
