import { createAction } from "@reduxjs/toolkit";
import type { ScanProgress } from "../core";

/** A progress event of the running scan; its own module, since the scan command sends it and the slice keeps it. */
export const setScanProgress = createAction<ScanProgress>("scanner/setScanProgress");
