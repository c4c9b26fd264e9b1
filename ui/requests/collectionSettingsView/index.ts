// The settings tab of a folder or collection.
export { CollectionSettingsView, FolderScriptsEditor, type CollectionSettingsViewProps, type FolderScriptsEditorProps } from "./CollectionSettingsView";
export { OverviewField, type OverviewFieldProps } from "./OverviewField";
export { PostResponseVarsEditor, type PostResponseVarsEditorProps } from "./editors";
export { FOLDER_SETTINGS_SECTIONS, type FolderSettingsSectionId } from "./sections";
