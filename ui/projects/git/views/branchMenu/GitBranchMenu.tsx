import { cn } from "../../../../foundation/kit";
import { useAppSelector } from "../../../../foundation/store";

export function GitBranchMenu({ variant = "default", className }: { variant?: "default" | "compact"; className?: string }) {
  const branch = useAppSelector((state) => state.git.status?.branch ?? null);
  return <h3 className={cn("text-xs", variant === "compact" && "text-[10px]", className)}>{branch ?? "No branch"}</h3>;
}
