import { dialogClient } from "../../foundation/host";

/** Asks the host for files to attach; an empty list when the dialog was cancelled. */
export function pickFiles(): Promise<string[]> {
  return dialogClient.pickMany();
}
