// The runner's part of the store. The shell imports this once, before the store is used.
import { injectSlice } from "../foundation/appStore";
import { runnerReducer } from "./runnerSlice";

injectSlice("runner", runnerReducer);
