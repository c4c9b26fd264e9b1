// Collection files in and out: the format registry, the own format, Postman, and the dialogs.
export type { CollectionExporter, CollectionImporter, ExportInput, ExportOptions, ImportIssue, ImportPreview, ImportResult, ImportWarning } from "./types";
export { ImportExportRegistry } from "./registry";
export { formatRegistry } from "./formats";
export { UNSUPPORTED_FORMAT, detectFormatId, exportCollection, findExistingCollection, parseImportOrThrow, previewImport } from "./pipeline";
export { applyImportStrategy } from "./strategy";
export { planCollectionImport } from "./planner";
export { exportFileName } from "./exportFileName";
export { ImportCollectionDialog, type ImportCollectionDialogProps } from "./ImportCollectionDialog";
export { ExportCollectionDialog, notYetAvailableExportFormats, type ExportCollectionDialogProps } from "./ExportCollectionDialog";
export { useExchangeDialogs } from "./useExchangeDialogs";
