import { cn } from "../kit";

/**
 * Stands where a view that does not exist yet goes, showing its name: the git
 * tab (until project folders can be kept in git) and the script console
 * (until scripts run in their own worker and have output to show).
 */
export function StandInView({ name, className }: { name: string; className?: string }) {
  return (
    <div data-stand-in={name} className={cn("flex h-full min-h-0 items-center justify-center p-4 text-xs text-muted-foreground", className)}>
      {name}
    </div>
  );
}
