// The page's one store, made of every area's slices, and the way an area
// injects its own. The slices and the thunk helpers are in ../store.
export { appStore, createAppStore, injectSlice, startAppListening, type AppStore } from "./appStore";
