import { createAppStore, type AppStore } from "./store";
import type { RootState } from "./rootState";

/** A fresh store for one test, optionally with some slices preset. */
export function makeTestStore(preloaded: Partial<RootState> = {}): AppStore {
  return createAppStore(preloaded);
}
