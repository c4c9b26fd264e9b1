// The state every area builds on: the root state's type, the thunk helpers,
// the typed hooks and the foundation's slices. The store made of them is in
// ../appStore.
export type { AppDispatch, EnvironmentChoice, LazySliceKey, LazySlices, PlaceholderState, RootState } from "./rootState";
export { createAppAsyncThunk, failureMessage, warnOnFailure, type SettledThunkAction } from "./appThunk";
export { useAppDispatch, useAppSelector } from "./hooks";
export * from "./tabsSlice";
export * from "./requestSlice";
export * from "./responseSlice";
export * from "./historySlice";
export * from "./settingsSlice";
export * from "./uiSlice";
export * from "./scriptExecutionSlice";
export { openRequest, type OpenRequestArgs } from "./tabThunks";
export {
  clearGitProject,
  getGitBinding,
  gitBindingReducer,
  initialGitBindingState,
  isGitBindingAction,
  setGitBusy,
  setGitError,
  setGitProjectBound,
  setGitSuccess,
  type GitBindingState,
} from "./gitBinding";
export { collectionGitInitAsked, gitTabAsked, overwriteWithDraftAsked, projectDraftEdited, reloadTabFromDiskAsked, saveTabAsked } from "./askedActions";
export { closeForDeletedRequests, type ClosedRequests } from "./closeForDeletedRequests";
