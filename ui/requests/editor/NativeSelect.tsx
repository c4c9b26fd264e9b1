import { cn } from "../../foundation/kit";

export interface NativeSelectOption<T extends string> {
  value: T;
  label: string;
  disabled?: boolean;
  className?: string;
  title?: string;
}

export interface NativeSelectProps<T extends string> {
  value: T;
  options: ReadonlyArray<NativeSelectOption<T>>;
  onChange: (value: T) => void;
  className?: string;
  title?: string;
  "aria-label": string;
}

/** A compact selector; disabled entries can be seen but not chosen. */
export function NativeSelect<T extends string>({ value, options, onChange, className, title, "aria-label": label }: NativeSelectProps<T>) {
  return (
    <select
      value={value}
      aria-label={label}
      title={title}
      onChange={(event) => {
        const chosen = options.find((option) => option.value === event.target.value);
        if (chosen && !chosen.disabled) onChange(chosen.value);
      }}
      className={cn(
        "h-8 min-w-0 max-w-full rounded-md border border-input bg-background px-2 text-xs focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring",
        className,
      )}
    >
      {options.map((option) => (
        <option key={option.value} value={option.value} disabled={option.disabled} className={option.className} title={option.title}>
          {option.label}
        </option>
      ))}
    </select>
  );
}
