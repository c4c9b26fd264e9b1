// The page's state store: the store, its typed hooks and the foundation slices.
export { appStore, createAppStore, injectSlice, type AppStore } from "./store";
export type { AppDispatch, EnvironmentChoice, LazySliceKey, LazySlices, PlaceholderState, RootState } from "./rootState";
export { useAppDispatch, useAppSelector } from "./hooks";
export { createAppAsyncThunk } from "./appThunk";
export * from "./tabsSlice";
export * from "./requestSlice";
export * from "./responseSlice";
export * from "./historySlice";
export * from "./settingsSlice";
export * from "./uiSlice";
export { openRequest, saveActiveTab, type OpenRequestArgs } from "./tabThunks";
