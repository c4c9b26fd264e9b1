import { createAppAsyncThunk } from "../../foundation/store";
import { cancelActiveScan } from "./activeScan";

/** Ends the running scan; it fails with "Scan cancelled." and the dialog returns to its first step. */
export const cancelScan = createAppAsyncThunk("scanner/cancelScan", async () => {
  cancelActiveScan();
});
