import { cn } from "../kit";
import type { WorkspaceLayout } from "../model";

/** A small sketch of the request block and the response block in one arrangement. */
export function LayoutPreview({ orientation }: { orientation: WorkspaceLayout }) {
  const vertical = orientation === "vertical";
  return (
    <div aria-hidden="true" className={cn("flex h-14 w-full gap-1", vertical ? "flex-col" : "flex-row")}>
      <div className={cn("rounded-sm bg-muted", vertical ? "h-[55%]" : "w-[55%]")} />
      <div className="flex-1 rounded-sm bg-primary/35" />
    </div>
  );
}
