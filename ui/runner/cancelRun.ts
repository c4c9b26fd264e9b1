import { createAppAsyncThunk } from "../foundation/store";
import { cancelActiveRun } from "./activeRun";

/** Cancels the run in progress; the run ends at its next check and marks the session cancelled. */
export const cancelRun = createAppAsyncThunk("runner/cancel", async () => {
  cancelActiveRun();
});
