import { currentWindowLabel, invoke, listen, type Unlisten } from "./core";
import { WINDOW_RESIZED } from "./hostEvents";

export interface WindowSize {
  width: number;
  height: number;
}

/** A host window, addressed by its label. Every command takes {label}. */
export interface HostWindow {
  readonly label: string;
  show(): Promise<void>;
  setFocus(): Promise<void>;
  setTitle(title: string): Promise<void>;
  minimize(): Promise<void>;
  maximize(): Promise<void>;
  unmaximize(): Promise<void>;
  toggleMaximize(): Promise<void>;
  close(): Promise<void>;
  startDragging(): Promise<void>;
  isMaximized(): Promise<boolean>;
  onResized(handler: (size: WindowSize) => void): Unlisten;
}

export function windowByLabel(label: string): HostWindow {
  const run = (command: string, extra: Record<string, unknown> = {}) =>
    invoke<null>(`plugin:window|${command}`, { label, ...extra }).then(() => undefined);
  return {
    label,
    show: () => run("show"),
    setFocus: () => run("set_focus"),
    setTitle: (title) => run("set_title", { value: title }),
    minimize: () => run("minimize"),
    maximize: () => run("maximize"),
    unmaximize: () => run("unmaximize"),
    // The host's permitted toggle is the internal one; "toggle_maximize" is refused.
    toggleMaximize: () => run("internal_toggle_maximize"),
    close: () => run("close"),
    startDragging: () => run("start_dragging"),
    isMaximized: () => invoke<boolean>("plugin:window|is_maximized", { label }).then((value) => value === true),
    onResized: (handler) =>
      listen<WindowSize>(WINDOW_RESIZED, (event) => handler(event.payload), { window: label }),
  };
}

/** The window that shows this page. */
export function getCurrentWindow(): HostWindow {
  return windowByLabel(currentWindowLabel());
}

/** Labels of every window the host has open. */
export function getAllWindowLabels(): Promise<string[]> {
  return invoke<unknown>("plugin:window|get_all_windows").then((value) =>
    Array.isArray(value) ? value.filter((label): label is string => typeof label === "string") : [],
  );
}

/** The open window with this label, or null. */
export async function getWindow(label: string): Promise<HostWindow | null> {
  const labels = await getAllWindowLabels();
  return labels.includes(label) ? windowByLabel(label) : null;
}

/**
 * Has the host ask `mayClose` before this page's window closes; the window
 * stays open when it answers false. Until the returned function is called.
 * Only the desktop host closes windows; elsewhere nothing is asked.
 */
export function guardWindowClose(mayClose: () => boolean | Promise<boolean>): Unlisten {
  const bridge = typeof window === "undefined" ? undefined : window.__KORVANE_BRIDGE__;
  return bridge?.guardClose ? bridge.guardClose(mayClose) : () => {};
}
