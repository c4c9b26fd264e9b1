import type { ComponentProps } from "react";
import { cn } from "./cn";
import { fieldClasses } from "./Input";

export function Textarea({ className, ...props }: ComponentProps<"textarea">) {
  return <textarea className={cn(fieldClasses, "flex min-h-20 bg-transparent px-3 py-2", className)} {...props} />;
}
Textarea.displayName = "Textarea";
