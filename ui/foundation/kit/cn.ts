import { clsx, type ClassValue } from "clsx";
import { twMerge } from "tailwind-merge";

export type { ClassValue };

/**
 * Joins class texts, lists and condition maps; of two classes that set the
 * same property under the same state, the later one wins, so a caller's class
 * overrides a control's own.
 */
export function cn(...inputs: ClassValue[]): string {
  return twMerge(clsx(inputs));
}
