import { selectTransport } from "./selectTransport";
import type { HostEvent, Transport, TransportKind, UnreadAnswer } from "./transport";

// Picked on first use and kept for the life of the page.
let transport: Transport | null = null;

function currentTransport(): Transport {
  if (!transport) {
    transport = selectTransport({ global: globalThis as HostEnvironmentGlobal, location: globalThis.location });
  }
  return transport;
}

type HostEnvironmentGlobal = Parameters<typeof selectTransport>[0]["global"];

/** How this page reaches the host: "bridge" (desktop window), "test" (loopback test host) or "none". */
export function hostTransportKind(): TransportKind {
  return currentTransport().kind;
}

/**
 * Whether the page runs inside the host (its desktop window, or the loopback
 * test host standing in for it). Host calls are skipped where this is false.
 */
export function isDesktopHost(): boolean {
  return currentTransport().kind !== "none";
}

/** Label of the host window that shows this page. */
export function currentWindowLabel(): string {
  return currentTransport().windowLabel;
}

/**
 * Runs one host command. Resolves with its JSON value; rejects with the
 * host's error text, a string. Outside the host every call fails at once.
 */
export function invoke<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  return currentTransport().invoke(cmd, args) as Promise<T>;
}

/**
 * Runs one host command as invoke does, leaving a long answer unread: its
 * value's JSON text (a blob where the transport has one) for the caller to
 * read off the page's thread.
 */
export function invokeUnread(cmd: string, args: Record<string, unknown> = {}): Promise<UnreadAnswer> {
  return currentTransport().invokeUnread(cmd, args);
}

export type EventHandler<T = unknown> = (event: { window: string; event: string; payload: T }) => void;
export type Unlisten = () => void;

export interface ListenOptions {
  /**
   * Which window's events to take: this page's window by default (plus events
   * meant for every window), a given label, or "*" for all.
   */
  window?: string;
}

/**
 * Calls `handler` for every host event named `event` about the chosen window
 * (this page's by default) or about every window.
 */
export function listen<T = unknown>(event: string, handler: EventHandler<T>, options: ListenOptions = {}): Unlisten {
  const current = currentTransport();
  const wanted = options.window ?? current.windowLabel;
  return current.listen(event, (received: HostEvent) => {
    if (wanted !== "*" && received.window !== "" && received.window !== wanted) return;
    (handler as EventHandler)(received);
  });
}

/** Like `listen`, but stops after the first event. */
export function once<T = unknown>(event: string, handler: EventHandler<T>, options: ListenOptions = {}): Unlisten {
  const stop = listen<T>(
    event,
    (received) => {
      stop();
      handler(received);
    },
    options,
  );
  return stop;
}

/** Stops a listener made by `listen` or `once`. */
export function unlisten(stop: Unlisten): void {
  stop();
}
