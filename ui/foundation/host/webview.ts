import { invoke } from "./core";
import { windowByLabel, type HostWindow } from "./window";

/** Options of a new window with a web view, under the host's window-configuration keys. */
export interface WebviewWindowOptions {
  label: string;
  url: string;
  title?: string;
  width?: number;
  height?: number;
  minWidth?: number;
  minHeight?: number;
  decorations?: boolean;
  center?: boolean;
  focus?: boolean;
}

/**
 * Asks the host for a new window. The host answers once the window exists
 * (it also sends WINDOW_CREATED to that window) and rejects with its error
 * text when it cannot make it, e.g. for a label that is taken.
 */
export async function createWebviewWindow(options: WebviewWindowOptions): Promise<HostWindow> {
  await invoke("plugin:webview|create_webview_window", { options });
  return windowByLabel(options.label);
}
