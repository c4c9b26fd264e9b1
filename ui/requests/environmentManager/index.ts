// The environment manager dialog: create, rename, edit, duplicate, delete and activate environments.
export { EnvironmentManagerDialog, DISCARD_ENVIRONMENT_CHANGES } from "./EnvironmentManagerDialog";
export { EnvironmentManager } from "./EnvironmentManager";
export { EnvironmentList, type EnvironmentListProps } from "./EnvironmentList";
export { EnvironmentEditor, type EnvironmentEditorProps } from "./EnvironmentEditor";
export { EnvironmentVariablesGrid, type EnvironmentVariablesGridProps } from "./EnvironmentVariablesGrid";
export { countVariables, defaultEnvironmentName, variableCountText } from "./environmentManagerState";
