// The page's only way to the native host. Import from here, never from the
// transports: which transport carries the calls is decided once, inside.
export {
  currentWindowLabel,
  hostTransportKind,
  invoke,
  invokeUnread,
  isDesktopHost,
  listen,
  once,
  unlisten,
  type EventHandler,
  type ListenOptions,
  type Unlisten,
} from "./core";
export { NO_HOST_ERROR } from "./selectTransport";
export { toErrorText, type HostEvent, type TransportKind, type UnreadAnswer } from "./transport";
export { WINDOW_CREATED, WINDOW_RESIZED } from "./hostEvents";
export * as appClient from "./app";
export * as credentialsClient from "./credentials";
export type { StoredGitCredentials } from "./credentials";
export * as dialogClient from "./dialog";
export type { DialogFilter, MessageDialogOptions, OpenDialogOptions, SaveDialogOptions } from "./dialog";
export * as eventClient from "./event";
export { base64ToBytes, bytesToBase64 } from "./base64";
export * as fsClient from "./fs";
export type { DirEntry, FileInfo, FileRead, LstatRead, ReadOptions, TextFileRead, WatchEvent, WatchOptions, WriteFileOptions } from "./fs";
export * as openerClient from "./opener";
export * as pathClient from "./path";
export * as sqlClient from "./sql";
export type { QueryResult, SqlDatabase, SqlValue } from "./sql";
export { getAllWindowLabels, getCurrentWindow, getWindow, guardWindowClose, windowByLabel, type HostWindow, type WindowSize } from "./window";
export { createWebviewWindow, type WebviewWindowOptions } from "./webview";
export * from "./native";
