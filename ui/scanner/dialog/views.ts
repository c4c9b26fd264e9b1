// The scan dialog's view, loaded when the scanner is first opened apart from the slice the boot takes.
export { ScanProjectDialog } from "./ScanProjectDialog";
