import type { AppDispatch } from "../foundation/store";
import { cancelActiveRun } from "./activeRun";
import { closeRunnerSession } from "./runnerSlice";

/** Ends the runner session, and with it the session's run. */
export function closeRunner() {
  return (dispatch: AppDispatch) => {
    cancelActiveRun();
    dispatch(closeRunnerSession());
  };
}
