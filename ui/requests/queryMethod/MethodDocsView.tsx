import { Info } from "lucide-react";
import { Badge, cn } from "../../foundation/kit";
import { getMethodInfo, methodClassName } from "../../foundation/model";

const READ_TOOLTIP = "This request is expected to retrieve data without changing server state.";

export interface MethodSummaryProps {
  method: string;
  id?: string;
  className?: string;
}

export function MethodSummary({ method, id, className }: MethodSummaryProps) {
  const info = getMethodInfo(method);
  if (!info) return null;
  const semanticVariant = info.safe && info.idempotent ? "success" : info.semanticKind === "mutation" ? "warning" : "secondary";
  return (
    <div id={id} title={info.semanticKind === "read" ? READ_TOOLTIP : info.tooltip} className={cn("space-y-1.5 rounded-md border px-3 py-2 text-xs", className)}>
      <div>
        <span className={cn("font-bold", methodClassName(info.name))}>{info.name}</span> <span className="text-muted-foreground">{info.description}</span>
      </div>
      <div className="flex flex-wrap gap-1">
        {info.safe && <Badge variant="outline">Safe</Badge>}
        {info.idempotent && <Badge variant="outline">Idempotent</Badge>}
        {info.supportsBody && <Badge variant="outline">Request Body Supported</Badge>}
        <Badge variant={semanticVariant} className={cn(semanticVariant === "secondary" && "bg-slate-500/15 text-slate-700 dark:text-slate-300")}>
          {info.semanticLabel}
        </Badge>
      </div>
    </div>
  );
}
MethodSummary.displayName = "MethodSummary";

export function MethodDocsView({ method }: { method: string }) {
  const info = getMethodInfo(method);
  if (!info) return null;
  return (
    <div className="space-y-2">
      <MethodSummary method={method} />
      <div className="rounded-md border px-3 py-2 text-xs">
        <div className="mb-1 flex items-center gap-1.5 font-medium">
          <Info className="size-3.5" aria-hidden />
          {`About ${info.name}`}
        </div>
        <div className="whitespace-pre-line text-muted-foreground">{info.documentation}</div>
        {info.name === "QUERY" && <div className="mt-2 text-muted-foreground">Spec: RFC 10008 — The HTTP QUERY Method</div>}
      </div>
    </div>
  );
}
MethodDocsView.displayName = "MethodDocsView";
