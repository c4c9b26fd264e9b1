export const STATUS_COLOR_CLASSES = {
  error: "text-destructive",
  success: "text-green-600 dark:text-green-400",
  redirect: "text-amber-600 dark:text-amber-400",
  other: "text-muted-foreground",
} as const;

/**
 * The text colour of an HTTP status. A send that failed or got no answer
 * (status missing or 0) shows as an error whatever its status says.
 */
export function statusColorClass(status: number | null | undefined, error?: string | null): string {
  if (error || !status) return STATUS_COLOR_CLASSES.error;
  if (status >= 200 && status < 300) return STATUS_COLOR_CLASSES.success;
  if (status >= 300 && status < 400) return STATUS_COLOR_CLASSES.redirect;
  if (status >= 400) return STATUS_COLOR_CLASSES.error;
  return STATUS_COLOR_CLASSES.other;
}
