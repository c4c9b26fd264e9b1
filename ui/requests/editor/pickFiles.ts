import { invoke } from "../../foundation/host";
import { chosenPaths } from "./draftEdits";

/** Asks the host for files to attach; an empty list when the dialog was cancelled. */
export async function pickFiles(): Promise<string[]> {
  const answer = await invoke<string | string[] | null>("plugin:dialog|open", { options: { multiple: true, directory: false } });
  return chosenPaths(answer);
}
