import { Tooltip as TooltipPrimitive } from "radix-ui";
import type { ComponentProps } from "react";
import { cn } from "./cn";
import "./animations.css";

export const TOOLTIP_DELAY_MS = 700;
export const TOOLTIP_SKIP_DELAY_MS = 300;

// The defaults are spelled out so that they hold whatever the primitive's own are.
export function TooltipProvider({
  delayDuration = TOOLTIP_DELAY_MS,
  skipDelayDuration = TOOLTIP_SKIP_DELAY_MS,
  ...props
}: ComponentProps<typeof TooltipPrimitive.Provider>) {
  return <TooltipPrimitive.Provider delayDuration={delayDuration} skipDelayDuration={skipDelayDuration} {...props} />;
}
TooltipProvider.displayName = "TooltipProvider";

export function Tooltip(props: ComponentProps<typeof TooltipPrimitive.Root>) {
  return <TooltipPrimitive.Root {...props} />;
}
Tooltip.displayName = "Tooltip";

export function TooltipTrigger(props: ComponentProps<typeof TooltipPrimitive.Trigger>) {
  return <TooltipPrimitive.Trigger {...props} />;
}
TooltipTrigger.displayName = "TooltipTrigger";

export function TooltipContent({ className, sideOffset = 6, ...props }: ComponentProps<typeof TooltipPrimitive.Content>) {
  return (
    <TooltipPrimitive.Portal>
      <TooltipPrimitive.Content
        sideOffset={sideOffset}
        className={cn(
          "kit-pop z-50 max-w-xs origin-(--radix-tooltip-content-transform-origin) animate-[kit-pop-in_150ms_ease-out] overflow-hidden rounded-md border bg-popover px-3 py-2 text-xs leading-relaxed text-popover-foreground shadow-md data-[state=closed]:animate-[kit-pop-out_100ms_ease-in_forwards]",
          className,
        )}
        {...props}
      />
    </TooltipPrimitive.Portal>
  );
}
TooltipContent.displayName = "TooltipContent";
