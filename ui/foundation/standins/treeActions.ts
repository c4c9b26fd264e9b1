/**
 * The tree's actions for views that do not exist yet, each a named no-op: the
 * git panel (until project folders can be kept in git). The layout replaces
 * the folder settings, runner, import and export actions. Typed by the tree,
 * which takes it as its default.
 */
export const standInTreeActions = {
  openCollectionSettings: function collectionSettingsStandIn() {},
  openRunner: function runnerStandIn() {},
  openExportDialog: function exportDialogStandIn() {},
  openImportDialog: function importDialogStandIn() {},
  openGitUi: function gitUiStandIn() {},
};
