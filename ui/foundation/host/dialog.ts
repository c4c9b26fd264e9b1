import { invoke } from "./core";

/** A kind of file the user may pick: {name: "Collections", extensions: ["json"]}; "*" matches any file. */
export interface DialogFilter {
  name: string;
  extensions: string[];
}

export interface OpenDialogOptions {
  title?: string;
  filters?: DialogFilter[];
  defaultPath?: string;
  /** Pick folders rather than files. */
  directory?: boolean;
  /** For a picked folder: whether the file-system scope admits what lies below it too. */
  recursive?: boolean;
}

export interface SaveDialogOptions {
  title?: string;
  filters?: DialogFilter[];
  defaultPath?: string;
}

export interface MessageDialogOptions {
  title?: string;
  kind?: "info" | "warning" | "error";
  okLabel?: string;
  cancelLabel?: string;
}

// The host answers an open dialog with null, one path as text, or a list of paths.
function toPaths(answer: unknown): string[] {
  const list = Array.isArray(answer) ? answer : typeof answer === "string" ? [answer] : [];
  return list.filter((path): path is string => typeof path === "string" && path !== "");
}

function openDialog(options: OpenDialogOptions, multiple: boolean): Promise<string[]> {
  return invoke<unknown>("plugin:dialog|open", { options: { ...options, multiple, directory: options.directory ?? false } }).then(toPaths);
}

/** Asks for one file (or folder); null when the user chose nothing. */
export async function pickOne(options: OpenDialogOptions = {}): Promise<string | null> {
  return (await openDialog(options, false))[0] ?? null;
}

/** Asks for files (or folders); the paths in the order picked, none when the user chose nothing. */
export function pickMany(options: OpenDialogOptions = {}): Promise<string[]> {
  return openDialog(options, true);
}

/** Asks where to save; null when the user chose nothing. */
export function pickSavePath(options: SaveDialogOptions = {}): Promise<string | null> {
  return invoke<unknown>("plugin:dialog|save", { options }).then((answer) => (typeof answer === "string" && answer !== "" ? answer : null));
}

function messageDialog(command: "message" | "ask" | "confirm", message: string, options: MessageDialogOptions): Promise<boolean> {
  return invoke<unknown>(`plugin:dialog|${command}`, { message, ...options }).then((answer) => answer === true);
}

/** Shows a message with one button. */
export function message(text: string, options: MessageDialogOptions = {}): Promise<void> {
  return messageDialog("message", text, options).then(() => undefined);
}

/** Asks a yes-or-no question; true for yes. */
export function ask(text: string, options: MessageDialogOptions = {}): Promise<boolean> {
  return messageDialog("ask", text, options);
}

/** Asks to confirm; true for OK. */
export function confirm(text: string, options: MessageDialogOptions = {}): Promise<boolean> {
  return messageDialog("confirm", text, options);
}
