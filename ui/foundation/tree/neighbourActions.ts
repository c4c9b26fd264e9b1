// Views the tree opens but does not own (folder settings, the runner, git,
// the route scan, import and export dialogs) live in other subsystems, which
// the foundation may not import. The layout hands their actions in; until it
// does, each one is a named no-op.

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
  openScanner(): void;
  openGitProject(): void;
  openGitUi(): void;
  closeGitProject(): void;
  refreshFromDisk(): void;
}

export const collectionTreeActionsNotYetWired: CollectionTreeActions = {
  openCollectionSettings: function collectionSettingsNotWired() {},
  openRunner: function runnerNotWired() {},
  openExportDialog: function exportDialogNotWired() {},
  openImportDialog: function importDialogNotWired() {},
  openScanner: function scannerNotWired() {},
  openGitProject: function gitProjectNotWired() {},
  openGitUi: function gitUiNotWired() {},
  closeGitProject: function closeGitProjectNotWired() {},
  refreshFromDisk: function refreshFromDiskNotWired() {},
};
