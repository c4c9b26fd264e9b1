import type { RootState } from "../store";
import { createAppStore, type AppStore } from "./appStore";

/** A fresh store for one test, optionally with some slices preset. */
export function makeTestStore(preloaded: Partial<RootState> = {}): AppStore {
  return createAppStore(preloaded);
}
