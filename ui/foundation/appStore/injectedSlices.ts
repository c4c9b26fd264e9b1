import type { Reducer } from "@reduxjs/toolkit";
import type { LazySliceKey, PlaceholderState, RootState } from "../store";

// Slices that an area injects when it registers are present in the root state
// from the start, so the state's shape never changes. One frozen object marks
// "not injected yet", so the injected reducer can tell it from a state of its
// own and start from its initial state instead.
export const PLACEHOLDER_STATE: PlaceholderState = Object.freeze({});

/** Holds a key until its area injects the real reducer; a preset state is kept as it is. */
export function placeholderReducer<K extends LazySliceKey>(): Reducer<RootState[K]> {
  // Typed as the injected slice: readers see the real type, and the placeholder only lives until injection.
  return ((state: unknown = PLACEHOLDER_STATE) => state) as Reducer<RootState[K]>;
}

/** The reducer as injected: the placeholder's state counts as no state at all. */
export function replacingPlaceholder<S>(reducer: Reducer<S>): Reducer<S> {
  return (state, action) => reducer((state as unknown) === PLACEHOLDER_STATE ? undefined : state, action);
}
