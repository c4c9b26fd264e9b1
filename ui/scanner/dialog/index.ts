// The route scan as the user meets it: the scanner's state, its commands and the dialog.
export * from "./scannerSlice";
export { setScanProgress } from "./scanProgress";
export { pickScanFolder, PICK_FOLDER_TITLE } from "./pickScanFolder";
export { runScan, SELECT_FOLDER_FIRST, type RunScanArgs, type RunScanOutcome } from "./runScan";
export { cancelScan } from "./cancelScan";
export { importScan, type ImportScanArgs } from "./importScan";
export { ScanProjectDialog, REPOSITORY_PLACEHOLDER, TOKEN_PLACEHOLDER, groupEndpoints, importLabel } from "./ScanProjectDialog";
