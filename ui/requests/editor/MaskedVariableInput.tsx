import { useLayoutEffect, useRef } from "react";
import { Input } from "../../foundation/kit";
import { FieldInput } from "./FieldInput";

export interface MaskedVariableInputProps {
  value: string;
  onChange: (value: string) => void;
  placeholder?: string;
  collectionId?: string;
  "aria-label"?: string;
}

/** A secret field: hidden characters, unless it holds a `{{name}}` reference, which stays readable. */
export function MaskedVariableInput({ value, onChange, placeholder, collectionId, "aria-label": label }: MaskedVariableInputProps) {
  const visible = value.includes("{{");
  const wrapper = useRef<HTMLDivElement>(null);
  const focused = useRef(false);
  const shownVisible = useRef(visible);

  // Typing the second brace swaps the field; the caret moves along to the new one.
  useLayoutEffect(() => {
    if (shownVisible.current === visible) return;
    shownVisible.current = visible;
    if (!focused.current) return;
    const input = wrapper.current?.querySelector("input");
    if (!input) return;
    input.focus();
    input.setSelectionRange(input.value.length, input.value.length);
  }, [visible]);

  return (
    <div
      ref={wrapper}
      className="w-full"
      onFocus={() => (focused.current = true)}
      onBlur={() => (focused.current = false)}
      data-masked={visible ? "false" : "true"}
    >
      {visible ? (
        <FieldInput value={value} onChange={onChange} placeholder={placeholder} collectionId={collectionId} aria-label={label} />
      ) : (
        <Input
          type="password"
          value={value}
          placeholder={placeholder}
          aria-label={label}
          autoComplete="off"
          onChange={(event) => onChange(event.target.value)}
          className="font-mono"
        />
      )}
    </div>
  );
}
