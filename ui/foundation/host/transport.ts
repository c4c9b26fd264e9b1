// One way of reaching the native host. The page uses exactly one, picked once
// at start-up (see selectTransport.ts); everything else in the page goes
// through the typed clients and never sees which one it is.

/** A host event as the host sends it: window events, file-watch events, emitted events. */
export interface HostEvent {
  /** Label of the window the event is about; "" (or absent) addresses every window. */
  window: string;
  event: string;
  payload: unknown;
}

export type HostEventSink = (event: HostEvent) => void;
export type StopListening = () => void;

/** A short answer's value, or a long answer's JSON text. */
export type UnreadAnswer = { value: unknown } | { json: string | Blob };

export type TransportKind = "bridge" | "test" | "none";

export interface Transport {
  readonly kind: TransportKind;
  /** Label of the window that shows this page ("main", "workspace-<id>", …). */
  readonly windowLabel: string;
  /**
   * Runs one command. Resolves with the command's JSON value; rejects with
   * the host's error text (always a string).
   */
  invoke(cmd: string, args: Record<string, unknown>): Promise<unknown>;
  /**
   * Runs one command as invoke does, but leaves a long answer unread: its
   * value's JSON text as the host wrote it, as a blob where the transport
   * has one, for the caller to read off the page's thread.
   */
  invokeUnread(cmd: string, args: Record<string, unknown>): Promise<UnreadAnswer>;
  /**
   * Delivers host events named `event` to `sink` until the returned function
   * is called. The event client filters them by window.
   */
  listen(event: string, sink: HostEventSink): StopListening;
}

/** Turns whatever a transport failed with into the plain error text the page handles. */
export function toErrorText(reason: unknown): string {
  if (typeof reason === "string") return reason;
  if (reason instanceof Error) return reason.message;
  try {
    return JSON.stringify(reason) ?? String(reason);
  } catch {
    return String(reason);
  }
}

/**
 * Reads one host event from its wire form, or null when it is not one.
 * The window label may be absent or null for events meant for every window.
 */
export function parseHostEvent(message: unknown): HostEvent | null {
  let value = message;
  if (typeof value === "string") {
    try {
      value = JSON.parse(value);
    } catch {
      return null;
    }
  }
  if (typeof value !== "object" || value === null) return null;
  const record = value as Record<string, unknown>;
  if (typeof record.event !== "string") return null;
  const window = typeof record.window === "string" ? record.window : "";
  return { window, event: record.event, payload: record.payload ?? null };
}

/** The window label a page derives from its own address. */
export function windowLabelFromSearch(search: string): string {
  const workspaceId = new URLSearchParams(search).get("workspaceId");
  return workspaceId ? `workspace-${workspaceId}` : "main";
}
