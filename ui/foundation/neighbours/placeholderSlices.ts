import { createSlice } from "@reduxjs/toolkit";
import { createAppAsyncThunk } from "../store/appThunk";

// Slices of later subsystems, present in the root state from the start so the
// state's shape never changes; each subsystem replaces its own.
export type PlaceholderState = Record<string, never>;

function placeholderSlice(name: string) {
  return createSlice({ name, initialState: (): PlaceholderState => ({}), reducers: {} }).reducer;
}

export const cookiesReducer = placeholderSlice("cookies");
export const collectionSettingsReducer = placeholderSlice("collectionSettings");
export const networkLogReducer = placeholderSlice("networkLog");
export const scannerReducer = placeholderSlice("scanner");

/** Placeholder until the cookie jar is stored: loads nothing. */
export const loadCookies = createAppAsyncThunk("cookies/load", async () => null);
