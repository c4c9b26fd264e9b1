// Views the tree opens but does not own (folder settings, the runner, git,
// the route scan, import and export dialogs) belong to other areas and
// packages, so the layout hands their actions in.

export interface PendingImport {
  content: string;
  filename: string;
}

export interface CollectionTreeActions {
  openCollectionSettings(folderId: string): void;
  openRunner(target: { collectionId: string; folderId: string | null }): void;
  openExportDialog(collectionId: string): void;
  /** Null: the dialog opens empty. */
  openImportDialog(pending: PendingImport | null): void;
  /** The route scan's dialog; the header menu offers the scan only when it is given. */
  openScanner?(): void;
  openGitUi(): void;
}
