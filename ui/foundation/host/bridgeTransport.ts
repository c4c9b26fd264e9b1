import { parseHostEvent, toErrorText, windowLabelFromSearch, type Transport, type UnreadAnswer } from "./transport";
import { OFF_THREAD_CHARS } from "../workers";
import { parseWireText, stringifyWireValue } from "./wire";

/*
 * The web-view bridge of the desktop host. The host's document-start script
 * defines, before any page script runs:
 *
 *   window.__KORVANE_DESKTOP__ = true
 *   window.__KORVANE_BRIDGE__ = {
 *     windowLabel: "main",         // label of the window that shows the page
 *     invoke(cmd, args),           // → Promise
 *     listen(event, handler),      // → function that stops listening
 *   }
 *
 * invoke(cmd, args): `cmd` is the command key ("execute_request",
 * "plugin:window|show", …); `args` is the argument object ({} when there are
 * none; an ArrayBuffer or typed array is sent as raw bytes). The promise
 * resolves with the command's JSON value already parsed (null for a command
 * without one) and rejects with the error text as a plain string, exactly
 * as the command or the permission check gave it
 * ("Command plugin:window|hide not allowed by ACL").
 *
 * invokeText(cmd, argsText): the same call with the argument object
 * already written as JSON text, resolving with the value's JSON text as the
 * command gave it (rejections as for invoke). The page writes and reads that
 * text itself, off its thread when it is long.
 *
 * guardClose(mayClose): the host calls mayClose() before the window closes
 * and keeps it open when it answers (or resolves to) false; returns a
 * function that takes the guard away. One guard at a time.
 *
 * listen(event, handler): calls handler({window, event, payload}) for every
 * host event of that name the host delivers to this window: events about
 * this window and events for every window (`window` is then ""). `payload`
 * is any JSON value.
 */

export interface BridgeEventMessage {
  window: string | null;
  event: string;
  payload: unknown;
}

export interface KorvaneBridge {
  windowLabel?: string;
  invoke(cmd: string, args: unknown): Promise<unknown>;
  invokeText?(cmd: string, argsText: string): Promise<string>;
  listen(event: string, handler: (message: BridgeEventMessage) => void): () => void;
  guardClose?(mayClose: () => boolean | Promise<boolean>): () => void;
}

declare global {
  interface Window {
    __KORVANE_BRIDGE__?: KorvaneBridge;
    __KORVANE_DESKTOP__?: boolean;
  }
}

export function isBridge(value: unknown): value is KorvaneBridge {
  if (typeof value !== "object" || value === null) return false;
  const candidate = value as Partial<KorvaneBridge>;
  return typeof candidate.invoke === "function" && typeof candidate.listen === "function";
}

export function createBridgeTransport(bridge: KorvaneBridge, search: string): Transport {
  const label = bridge.windowLabel;
  const windowLabel = typeof label === "string" && label !== "" ? label : windowLabelFromSearch(search);
  const invokeUnread = async (cmd: string, args: Record<string, unknown>): Promise<UnreadAnswer> => {
    try {
      const invokeText = bridge.invokeText;
      if (!invokeText || isBytes(args)) {
        const value = await bridge.invoke(cmd, args);
        return { value: value === undefined ? null : value };
      }
      const argsText = stringifyWireValue(args);
      const text = await invokeText.call(bridge, cmd, typeof argsText === "string" ? argsText : await argsText);
      if (text.length > OFF_THREAD_CHARS) return { json: text };
      const parsed = parseWireText(text);
      const read = parsed instanceof Promise ? await parsed : parsed;
      return { value: read.ok ? (read.value ?? null) : text };
    } catch (reason) {
      throw toErrorText(reason);
    }
  };

  return {
    kind: "bridge",
    windowLabel,
    async invoke(cmd, args) {
      const answer = await invokeUnread(cmd, args);
      if ("value" in answer) return answer.value;
      const parsed = parseWireText(answer.json as string);
      const read = parsed instanceof Promise ? await parsed : parsed;
      // As invoke does: a value that is not JSON comes as its text.
      return read.ok ? (read.value ?? null) : answer.json;
    },
    invokeUnread,
    listen(event, sink) {
      return bridge.listen(event, (message) => {
        const parsed = parseHostEvent(message);
        if (parsed) sink(parsed);
      });
    },
  };
}

// Raw bytes travel as the bridge's own byte form.
function isBytes(value: unknown): boolean {
  return value instanceof ArrayBuffer || ArrayBuffer.isView(value);
}
