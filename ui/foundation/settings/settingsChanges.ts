import { DEFAULT_SETTINGS } from "../db";
import type { ThemeSetting, WorkspaceLayout } from "../model";
import { persistSettingsPatch, setIgnoreSsl, setTheme, setTimeoutMs, type AppDispatch } from "../store";

/**
 * The timeout a text of the timeout field stands for: its leading whole number
 * in base 10 (an optional minus sign, then digits; the rest is ignored). No
 * number, zero or a negative number gives the default, since the back end
 * takes only positive timeouts and zero would fail every send.
 */
export function timeoutFromInput(text: string): number {
  const value = Number.parseInt(text, 10);
  return Number.isFinite(value) && value > 0 ? value : DEFAULT_SETTINGS.timeoutMs;
}

// Theme, certificate checking and timeout take effect in the store before they
// are written; the layout changes only once its write has succeeded.

export function changeTheme(theme: ThemeSetting) {
  return (dispatch: AppDispatch) => {
    dispatch(setTheme(theme));
    return dispatch(persistSettingsPatch({ theme }));
  };
}

export function changeWorkspaceLayout(workspaceLayout: WorkspaceLayout) {
  return (dispatch: AppDispatch) => dispatch(persistSettingsPatch({ workspaceLayout }));
}

export function changeIgnoreSsl(ignoreSsl: boolean) {
  return (dispatch: AppDispatch) => {
    dispatch(setIgnoreSsl(ignoreSsl));
    return dispatch(persistSettingsPatch({ ignoreSsl }));
  };
}

/** Every change of the field's text is one write. */
export function changeTimeoutText(text: string) {
  return (dispatch: AppDispatch) => {
    const timeoutMs = timeoutFromInput(text);
    dispatch(setTimeoutMs(timeoutMs));
    return dispatch(persistSettingsPatch({ timeoutMs }));
  };
}
