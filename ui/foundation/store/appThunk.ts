import { createAsyncThunk, type AsyncThunkOptions, type AsyncThunkPayloadCreator } from "@reduxjs/toolkit";
import type { AppDispatch, RootState } from "./rootState";

type AppThunkConfig = { state: RootState; dispatch: AppDispatch; rejectValue: string };

const createTypedThunk = createAsyncThunk.withTypes<AppThunkConfig>();

/** The message of a failure: a text as it is, an error's message, or "" when it carries none. */
export function failureMessage(reason: unknown): string {
  if (typeof reason === "string") return reason;
  if (reason === null || reason === undefined) return "";
  if (typeof reason === "object") {
    const message = (reason as { message?: unknown }).message;
    return typeof message === "string" ? message : "";
  }
  return String(reason);
}

/**
 * Every thunk of the page, typed against the root state. A failure is a
 * value: the rejected action's payload is its message, a string (host
 * rejections are strings already), and `unwrap()` rejects with that string.
 * A thunk rejects with `rejectWithValue(message)`; whatever it lets fall
 * through (a failed host call, a failed step it awaits) is rejected the same
 * way.
 */
export const createAppAsyncThunk = ((
  typePrefix: string,
  payloadCreator: AsyncThunkPayloadCreator<unknown, unknown, AppThunkConfig>,
  options?: AsyncThunkOptions<unknown, AppThunkConfig>,
) =>
  createTypedThunk(
    typePrefix,
    async (arg, api) => {
      try {
        return await payloadCreator(arg, api);
      } catch (reason) {
        return api.rejectWithValue(failureMessage(reason));
      }
    },
    options,
  )) as typeof createTypedThunk;

/** What dispatching a thunk settles with, fulfilled or rejected. */
export interface SettledThunkAction {
  type: string;
  payload?: unknown;
  meta: { requestStatus: "fulfilled" | "rejected"; aborted?: boolean };
}

/**
 * For an operation whose failure no view shows: logs the failure as one line
 * so it is not lost, as in `void dispatch(renameFolder(…)).then(warnOnFailure)`.
 */
export function warnOnFailure(action: SettledThunkAction): void {
  if (action.meta.requestStatus !== "rejected" || action.meta.aborted) return;
  const operation = action.type.replace(/\/rejected$/, "");
  const message = typeof action.payload === "string" ? action.payload : "";
  console.warn(message ? `[korvane] ${operation} failed: ${message}` : `[korvane] ${operation} failed`);
}
