import { Copy } from "lucide-react";
import { Button, Tooltip, TooltipContent, TooltipTrigger } from "../../foundation/kit";

export interface OverviewFieldProps {
  label: string;
  value: string;
  copyable?: boolean;
}

export function OverviewField({ label, value, copyable = false }: OverviewFieldProps) {
  return (
    <div className="flex items-start justify-between gap-2 rounded-md border border-border p-3" data-overview-field={label}>
      <div className="min-w-0">
        <div className="text-[10px] font-medium uppercase tracking-wide text-muted-foreground">{label}</div>
        <div className="break-all text-sm">{value}</div>
      </div>
      {copyable && (
        <Tooltip>
          <TooltipTrigger asChild>
            <Button variant="ghost" size="icon" className="size-7" aria-label="Copy" onClick={() => void navigator.clipboard?.writeText(value).catch(() => undefined)}>
              <Copy className="size-3.5" aria-hidden />
            </Button>
          </TooltipTrigger>
          <TooltipContent>Copy</TooltipContent>
        </Tooltip>
      )}
    </div>
  );
}
