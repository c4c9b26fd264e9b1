import { openImportDialog } from "../../foundation/collections";
import type { AppDispatch } from "../../foundation/store";

export type PickedFile = { content: string; filename: string } | { error: string } | null;

/** Asks for a collection file and reads it; a refusal (too large, unreadable) comes back as its message. */
export async function pickCollectionFile(dispatch: AppDispatch): Promise<PickedFile> {
  const picked = await dispatch(openImportDialog());
  if (openImportDialog.fulfilled.match(picked)) return picked.payload;
  const message = typeof picked.payload === "string" && picked.payload !== "" ? picked.payload : picked.error.message;
  return { error: message || "The file cannot be read." };
}
