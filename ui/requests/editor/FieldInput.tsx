import { cn } from "../../foundation/kit";
import { VariableInput } from "../variableInput";

export interface FieldInputProps {
  value: string;
  onChange: (value: string) => void;
  placeholder?: string;
  /** The folder whose variables the field resolves. */
  collectionId?: string;
  size?: "small" | "default";
  className?: string;
  /** Classes of the text box itself (see VariableInput). */
  fieldClassName?: string;
  "aria-label"?: string;
}

// Every single-line field of the editor goes through here.
export function FieldInput({ value, onChange, placeholder, collectionId, size = "default", className, fieldClassName, "aria-label": label }: FieldInputProps) {
  return (
    <VariableInput
      value={value}
      onChange={onChange}
      placeholder={placeholder}
      collectionId={collectionId}
      aria-label={label}
      inputSize={size === "small" ? "sm" : "default"}
      className={cn(className)}
      fieldClassName={fieldClassName}
    />
  );
}
