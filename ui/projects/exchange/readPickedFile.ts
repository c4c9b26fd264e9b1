import { openImportDialog } from "../../foundation/collections";
import type { AppDispatch } from "../../foundation/store";

export type PickedFile = { content: string; filename: string } | { error: string } | null;

/** Asks for a collection file and reads it; a refusal (too large, unreadable) comes back as its message. */
export async function pickCollectionFile(dispatch: AppDispatch): Promise<PickedFile> {
  const picked = await dispatch(openImportDialog());
  if (openImportDialog.fulfilled.match(picked)) return picked.payload;
  return { error: rejectionText(picked, "The file cannot be read.") };
}

/** The message of a rejected command: its value, else its error's message, else `fallback`. */
export function rejectionText(action: { payload?: unknown; error: { message?: string } }, fallback: string): string {
  if (typeof action.payload === "string" && action.payload !== "") return action.payload;
  return action.error.message || fallback;
}
