import { useId } from "react";
import { Label, Switch } from "../../foundation/kit";

export interface RunnerOptionSwitchProps {
  label: string;
  hint?: string;
  checked: boolean;
  disabled?: boolean;
  onCheckedChange(checked: boolean): void;
}

/** One bordered settings row: a label, an optional hint under it, and a switch at the right. */
export function RunnerOptionSwitch({ label, hint, checked, disabled, onCheckedChange }: RunnerOptionSwitchProps) {
  const id = useId();
  return (
    <div className="flex items-center justify-between gap-3 rounded-md border border-border px-3 py-2">
      <div className="min-w-0">
        <Label htmlFor={id} className="text-sm">
          {label}
        </Label>
        {hint && <p className="text-xs text-muted-foreground">{hint}</p>}
      </div>
      <Switch id={id} checked={checked} disabled={disabled} onCheckedChange={onCheckedChange} />
    </div>
  );
}
