import { cn } from "../../foundation/kit";

/** Stands where a view of a subsystem that has not landed yet goes. */
export function Placeholder({ name, className }: { name: string; className?: string }) {
  return (
    <div data-placeholder={name} className={cn("flex h-full min-h-0 items-center justify-center p-4 text-xs text-muted-foreground", className)}>
      {name}
    </div>
  );
}
