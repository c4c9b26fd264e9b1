import { invoke } from "./core";

/** Folders the host's path service resolves; the app folders are named after the app identifier. */
export type BaseDirectory =
  | "home"
  | "document"
  | "desktop"
  | "download"
  | "temp"
  | "appConfig"
  | "appData"
  | "appLocalData"
  | "appCache"
  | "appLog";

export function resolveDirectory(directory: BaseDirectory, path?: string): Promise<string> {
  const args: Record<string, unknown> = { directory };
  if (path !== undefined) args.path = path;
  return invoke<string>("plugin:path|resolve_directory", args);
}

export const homeDir = () => resolveDirectory("home");
export const documentDir = () => resolveDirectory("document");
export const desktopDir = () => resolveDirectory("desktop");
export const downloadDir = () => resolveDirectory("download");
export const tempDir = () => resolveDirectory("temp");
export const appConfigDir = () => resolveDirectory("appConfig");
export const appDataDir = () => resolveDirectory("appData");

export const join = (...paths: string[]) => invoke<string>("plugin:path|join", { paths });
export const resolve = (...paths: string[]) => invoke<string>("plugin:path|resolve", { paths });
export const normalize = (path: string) => invoke<string>("plugin:path|normalize", { path });
export const dirname = (path: string) => invoke<string>("plugin:path|dirname", { path });
export const extname = (path: string) => invoke<string>("plugin:path|extname", { path });
export const isAbsolute = (path: string) => invoke<boolean>("plugin:path|is_absolute", { path });

export function basename(path: string, ext?: string): Promise<string> {
  const args: Record<string, unknown> = { path };
  if (ext !== undefined) args.ext = ext;
  return invoke<string>("plugin:path|basename", args);
}
