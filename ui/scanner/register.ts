// The route scan's part of the store. The shell imports this once, before the store is used.
import { injectSlice } from "../foundation/appStore";
import { scannerReducer } from "./dialog";

injectSlice("scanner", scannerReducer);
