import type { ComponentProps } from "react";
import { cn } from "./cn";

// Shared with Textarea and SelectTrigger so the three fields look alike.
export const fieldClasses =
  "w-full rounded-md border border-input text-sm placeholder:text-muted-foreground focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring disabled:cursor-not-allowed disabled:opacity-50";

export function Input({ className, type = "text", ...props }: ComponentProps<"input">) {
  return <input type={type} className={cn(fieldClasses, "flex h-9 bg-transparent px-3 py-1", className)} {...props} />;
}
Input.displayName = "Input";
