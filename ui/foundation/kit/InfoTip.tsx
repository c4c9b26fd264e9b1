import { Info } from "lucide-react";
import { useState, type ComponentProps, type MouseEvent, type PointerEvent, type ReactNode } from "react";
import { Tooltip, TooltipContent, TooltipTrigger } from "./Tooltip";

export interface InfoTipProps {
  /** The help button's accessible name. */
  label: string;
  children: ReactNode;
  side?: ComponentProps<typeof TooltipContent>["side"];
}

/**
 * A help button for a setting. It often sits inside a clickable row or
 * label, so its presses never reach the elements round it; a click shows the
 * tooltip (the primitive alone would close it). Needs a TooltipProvider above.
 */
export function InfoTip({ label, children, side = "top" }: InfoTipProps) {
  const [open, setOpen] = useState(false);
  const stop = (event: PointerEvent<HTMLButtonElement>) => event.stopPropagation();
  const onClick = (event: MouseEvent<HTMLButtonElement>) => {
    event.stopPropagation();
    // Keeps the trigger's own click handler, which closes the tooltip, from running.
    event.preventDefault();
    setOpen(true);
  };
  return (
    <Tooltip open={open} onOpenChange={setOpen}>
      <TooltipTrigger asChild>
        <button
          type="button"
          aria-label={label}
          onPointerDown={stop}
          onClick={onClick}
          className="inline-flex size-4 shrink-0 items-center justify-center rounded-full text-muted-foreground/80 transition-colors hover:bg-muted hover:text-foreground focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring"
        >
          <Info className="size-3" />
        </button>
      </TooltipTrigger>
      <TooltipContent side={side} className="max-w-[260px]">
        {children}
      </TooltipContent>
    </Tooltip>
  );
}
