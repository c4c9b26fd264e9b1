import { dialogClient } from "../../foundation/host";
import { createAppAsyncThunk } from "../../foundation/store";

export const PICK_FOLDER_TITLE = "Select backend project folder";

/** Asks for the project folder, with read access to all below it; null when none was chosen or the dialog failed. */
export const pickScanFolder = createAppAsyncThunk("scanner/pickFolder", async (): Promise<string | null> => {
  try {
    return await dialogClient.pickOne({ title: PICK_FOLDER_TITLE, directory: true, recursive: true });
  } catch {
    return null;
  }
});
