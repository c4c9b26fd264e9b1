import { Search } from "lucide-react";
import { Button } from "../../foundation/kit";
import type { RequestDraft } from "../../foundation/model";
import { QUERY_SAMPLES, applyQuerySample, type QuerySampleChanges } from "./samples";

export interface QueryMethodPanelProps {
  draft: RequestDraft;
  onApply: (changes: QuerySampleChanges) => void;
}

export function QueryMethodPanel({ draft, onApply }: QueryMethodPanelProps) {
  if (draft.method !== "QUERY") return null;
  return (
    <div className="space-y-1.5 rounded-md border border-cyan-500/40 bg-cyan-500/10 px-2 py-1.5 text-xs">
      <div className="flex items-center gap-1.5 font-medium text-cyan-700 dark:text-cyan-400">
        <Search className="size-3.5" aria-hidden />
        QUERY templates
      </div>
      <div className="flex flex-wrap gap-1.5">
        {QUERY_SAMPLES.map((sample) => (
          <Button key={sample.id} variant="outline" size="sm" className="h-6 px-2" title={sample.description} onClick={() => onApply(applyQuerySample(draft, sample))}>
            {sample.name}
          </Button>
        ))}
      </div>
    </div>
  );
}
QueryMethodPanel.displayName = "QueryMethodPanel";
