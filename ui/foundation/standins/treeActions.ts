/**
 * The tree's actions as named no-ops, for a tree rendered alone in a test; the
 * layout replaces every one of them. Typed by the tree, which takes it as its
 * default.
 */
export const standInTreeActions = {
  openCollectionSettings: function collectionSettingsStandIn() {},
  openRunner: function runnerStandIn() {},
  openExportDialog: function exportDialogStandIn() {},
  openImportDialog: function importDialogStandIn() {},
  openGitUi: function gitUiStandIn() {},
};
