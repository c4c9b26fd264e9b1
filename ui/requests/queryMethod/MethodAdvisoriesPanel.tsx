import { AlertTriangle, Info, Lightbulb } from "lucide-react";
import { Button, cn } from "../../foundation/kit";
import type { RequestDraft } from "../../foundation/model";
import { getMethodAdvisories, jsonContentTypeChanges, suggestQueryMethod, type MethodAdvisory } from "./advisories";

export interface MethodAdvisoryRowProps {
  advisory: MethodAdvisory;
  onSetContentType?: () => void;
}

export function MethodAdvisoryRow({ advisory, onSetContentType }: MethodAdvisoryRowProps) {
  const warning = advisory.severity === "warning";
  const Icon = warning ? AlertTriangle : Info;
  return (
    <div
      role="note"
      className={cn(
        "flex gap-2 rounded-md border px-2 py-1.5 text-xs",
        warning ? "border-amber-500/40 bg-amber-500/10 text-amber-700 dark:text-amber-400" : "border-border bg-muted/40 text-muted-foreground",
      )}
    >
      <Icon className="mt-0.5 size-3.5 shrink-0" aria-hidden />
      <div className="min-w-0 space-y-1">
        <div>{advisory.message}</div>
        {advisory.suggestion && (
          <div className="flex items-center gap-2 opacity-80">
            <span>{advisory.suggestion}</span>
            {advisory.suggestion.includes("application/json") && onSetContentType && (
              <Button variant="outline" size="sm" className="h-6 px-2" onClick={onSetContentType}>
                Set Content-Type
              </Button>
            )}
          </div>
        )}
      </div>
    </div>
  );
}
MethodAdvisoryRow.displayName = "MethodAdvisoryRow";

export interface MethodAdvisoriesPanelProps {
  draft: RequestDraft;
  onApplySuggestion?: (changes: Partial<RequestDraft>) => void;
}

export function MethodAdvisoriesPanel({ draft, onApplySuggestion }: MethodAdvisoriesPanelProps) {
  const advisories = getMethodAdvisories(draft);
  const suggestion = suggestQueryMethod(draft);
  if (advisories.length === 0 && !suggestion) return null;
  return (
    <div className="space-y-1.5">
      {advisories.map((advisory) => (
        <MethodAdvisoryRow
          key={advisory.id}
          advisory={advisory}
          onSetContentType={onApplySuggestion ? () => onApplySuggestion(jsonContentTypeChanges(draft)) : undefined}
        />
      ))}
      {suggestion && (
        <div className="flex items-center gap-2 rounded-md border border-cyan-500/40 bg-cyan-500/10 px-2 py-1.5 text-xs text-cyan-700 dark:text-cyan-400">
          <Lightbulb className="size-3.5 shrink-0" aria-hidden />
          <span className="min-w-0 flex-1">{suggestion}</span>
          {onApplySuggestion && (
            <Button variant="outline" size="sm" className="h-6 px-2" onClick={() => onApplySuggestion({ method: "QUERY" })}>
              Convert to QUERY
            </Button>
          )}
        </div>
      )}
    </div>
  );
}
MethodAdvisoriesPanel.displayName = "MethodAdvisoriesPanel";
