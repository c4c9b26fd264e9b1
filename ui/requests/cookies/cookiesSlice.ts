import { createSlice, type PayloadAction } from "@reduxjs/toolkit";
import { normalizeCookieDomain } from "./cookieRules";
import { clearJarCookies, deleteJarCookie, deleteJarCookiesByDomain, ingestSetCookies, loadCookies, upsertJarCookie } from "./cookieThunks";
import type { CookieRecord } from "./cookieTypes";
import { cookiesInitialState, type CookiesState } from "./cookiesState";

export { cookiesInitialState, type CookiesState } from "./cookiesState";

const cookiesSlice = createSlice({
  name: "cookies",
  initialState: cookiesInitialState,
  reducers: {
    cookiesReplaced(state, action: PayloadAction<CookieRecord[]>) {
      state.cookies = action.payload;
      state.loaded = true;
    },
  },
  extraReducers: (builder) => {
    builder
      .addCase(loadCookies.pending, (state) => {
        state.loading = true;
      })
      .addCase(loadCookies.fulfilled, (state, action) => {
        state.cookies = action.payload;
        state.loaded = true;
        state.loading = false;
      })
      .addCase(loadCookies.rejected, (state) => {
        state.loading = false;
      })
      .addCase(upsertJarCookie.fulfilled, (state, action) => {
        const index = state.cookies.findIndex((cookie) => cookie.id === action.payload.id);
        if (index >= 0) state.cookies[index] = action.payload;
        else state.cookies.push(action.payload);
      })
      .addCase(deleteJarCookie.fulfilled, (state, action) => {
        state.cookies = state.cookies.filter((cookie) => cookie.id !== action.payload);
      })
      .addCase(deleteJarCookiesByDomain.fulfilled, (state, action) => {
        // The rows went by the normalised domain, so the jar drops the same ones.
        const domain = normalizeCookieDomain(action.payload);
        state.cookies = state.cookies.filter((cookie) => cookie.domain !== domain);
      })
      .addCase(clearJarCookies.fulfilled, (state) => {
        state.cookies = [];
      })
      .addCase(ingestSetCookies.fulfilled, (state, action) => {
        state.cookies = action.payload;
        state.loaded = true;
      });
  },
});

export const { cookiesReplaced } = cookiesSlice.actions;
export const cookiesReducer = cookiesSlice.reducer;

// The root state's `cookies` member is this slice once the module is part of the program.
declare module "../../foundation/store" {
  interface LazySlices {
    cookies: CookiesState;
  }
}
