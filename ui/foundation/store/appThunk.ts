import { createAsyncThunk } from "@reduxjs/toolkit";
import type { AppDispatch, RootState } from "./rootState";

/**
 * Every thunk of the page: typed against the root state. A failure reaches the
 * slices as the rejected action with the underlying message in `error.message`
 * (host rejections are strings and are carried over as they are).
 */
export const createAppAsyncThunk = createAsyncThunk.withTypes<{ state: RootState; dispatch: AppDispatch }>();

/** The message of a failure as the page shows it. */
export function failureMessage(reason: unknown): string {
  if (typeof reason === "string") return reason;
  if (reason && typeof reason === "object" && typeof (reason as { message?: unknown }).message === "string") {
    return (reason as { message: string }).message;
  }
  return String(reason);
}
