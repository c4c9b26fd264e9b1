import type { LucideIcon } from "lucide-react";
import { cn } from "../../foundation/kit";

export interface StatusBarButtonProps {
  icon: LucideIcon;
  label?: string;
  title?: string;
  onClick?: () => void;
  disabled?: boolean;
  active?: boolean;
  error?: boolean;
}

export function StatusBarButton({ icon: Icon, label, title, onClick, disabled, active, error }: StatusBarButtonProps) {
  const tooltip = title ?? label;
  return (
    <button
      type="button"
      title={tooltip}
      aria-label={tooltip}
      disabled={disabled}
      onClick={onClick}
      className={cn(
        "relative flex h-4 items-center gap-1 rounded-sm px-1.5",
        disabled ? "pointer-events-none opacity-40" : active ? "bg-accent text-accent-foreground" : error ? "text-destructive" : "hover:bg-accent/60",
      )}
    >
      <Icon className="size-2.5" />
      {label && <span className="hidden md:inline">{label}</span>}
      {error && <span className="absolute right-0 top-0 size-1.5 rounded-full bg-destructive" />}
    </button>
  );
}
