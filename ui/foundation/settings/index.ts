// The settings sidebar view.
export { SettingsPanel } from "./SettingsPanel";
export { LayoutChoiceCard, type LayoutChoiceCardProps } from "./LayoutChoiceCard";
export { LayoutPreview } from "./LayoutPreview";
export { changeIgnoreSsl, changeTheme, changeTimeoutText, changeWorkspaceLayout, timeoutFromInput } from "./settingsChanges";
