import { invoke } from "./core";

/** Sends an event to every window, this one included. */
export function emit(event: string, payload: unknown = null): Promise<void> {
  return invoke<null>("plugin:event|emit", { event, payload }).then(() => undefined);
}

/** Sends an event to the window labelled `target`. */
export function emitTo(target: string, event: string, payload: unknown = null): Promise<void> {
  return invoke<null>("plugin:event|emit_to", { target, event, payload }).then(() => undefined);
}
