import { parseHostEvent, toErrorText, windowLabelFromSearch, type HostEvent, type HostEventSink, type Transport } from "./transport";
import { encodeWireBody, parseWireText, readWireBlob, type Parsed } from "./wire";
import { OFF_THREAD_CHARS } from "../workers";

/*
 * The loopback transport of `korvane --serve`, used when the page was opened
 * at "/?token=T" by an automated test:
 *   POST /ipc/invoke, header X-Korvane-Token: T, body {"cmd","args","window"}
 *     → 200 {"ok":true,"value":V} or {"ok":false,"error":E}
 *   GET /ipc/events?token=T: server-sent events, one {"window","event","payload"} per message.
 */

export interface TestTransportEnvironment {
  /** The page's origin, e.g. "http://127.0.0.1:41234". */
  origin: string;
  search: string;
  fetch: typeof fetch;
  /** Absent where the page has no EventSource; events then never arrive. */
  EventSource?: typeof EventSource;
}

export function tokenFromSearch(search: string): string | null {
  const token = new URLSearchParams(search).get("token");
  return token ? token : null;
}

export function createTestTransport(token: string, env: TestTransportEnvironment): Transport {
  const windowLabel = windowLabelFromSearch(env.search);
  const invokeUrl = `${env.origin}/ipc/invoke`;
  const eventsUrl = `${env.origin}/ipc/events?token=${encodeURIComponent(token)}`;

  // One stream carries every window's events; opened with the first listener.
  const sinks = new Map<string, Set<HostEventSink>>();
  let stream: EventSource | null = null;
  const deliver = (event: HostEvent) => {
    for (const sink of [...(sinks.get(event.event) ?? [])]) sink(event);
  };

  const post = async (cmd: string, args: Record<string, unknown>): Promise<Response> => {
    try {
      // The same text as JSON.stringify({ cmd, args, window }); long arguments are written by the wire worker.
      const body = encodeWireBody(`{"cmd":${JSON.stringify(cmd)},"args":`, args, `,"window":${JSON.stringify(windowLabel)}}`);
      return await env.fetch(invokeUrl, {
        method: "POST",
        headers: { "Content-Type": "application/json", "X-Korvane-Token": token },
        body: typeof body === "string" ? body : await body,
      });
    } catch (reason) {
      throw toErrorText(reason);
    }
  };

  return {
    kind: "test",
    windowLabel,
    async invoke(cmd, args) {
      return readAnswer(cmd, await post(cmd, args));
    },
    async invokeUnread(cmd, args) {
      const response = await post(cmd, args);
      if (!response.ok || !isLong(response)) return { value: await readAnswer(cmd, response) };
      const blob = await response.blob().catch(() => null);
      // The host writes a success as this head, the value's text and "}": a slice of the blob is the value
      // as it arrived, and no copy of it is made here.
      if (blob && (await blob.slice(0, SUCCESS_HEAD.length).text().catch(() => "")) === SUCCESS_HEAD) {
        return { json: blob.slice(SUCCESS_HEAD.length, blob.size - 1, "application/json") };
      }
      const read = blob ? await readWireBlob(blob).catch((): Parsed => ({ ok: false })) : ({ ok: false } as const);
      return { value: valueOf(cmd, response, read.ok ? read.value : null) };
    },
    listen(event, sink) {
      if (!stream && env.EventSource) {
        stream = new env.EventSource(eventsUrl);
        stream.onmessage = (message: MessageEvent) => {
          const parsed = parseHostEvent(message.data);
          if (parsed) deliver(parsed);
        };
      }
      let named = sinks.get(event);
      if (!named) sinks.set(event, (named = new Set()));
      named.add(sink);
      return () => {
        named.delete(sink);
      };
    },
  };
}

const SUCCESS_HEAD = '{"ok":true,"value":';

const isLong = (response: Response) => Number(response.headers.get("Content-Length") ?? "") > OFF_THREAD_CHARS;

async function readAnswer(cmd: string, response: Response): Promise<unknown> {
  let body: unknown = null;
  try {
    // A browser turns a long answer into text on the page's thread, seconds for 12 MB; as a blob it stays
    // where it arrived until the worker reads it.
    const parsed = isLong(response) ? readWireBlob(await response.blob()) : parseWireText(await response.text());
    const read = parsed instanceof Promise ? await parsed : parsed;
    if (read.ok) body = read.value;
  } catch {
    body = null;
  }
  return valueOf(cmd, response, body);
}

/** The value of an answer already read, or the error it stands for. */
function valueOf(cmd: string, response: Response, body: unknown): unknown {
  if (!response.ok) {
    const detail = isFailure(body) ? `: ${toErrorText(body.error)}` : "";
    throw `The host refused ${cmd} (HTTP ${response.status})${detail}`;
  }
  if (isSuccess(body)) return body.value ?? null;
  if (isFailure(body)) throw toErrorText(body.error);
  throw `The host answered ${cmd} with a reply of unknown shape`;
}

function isSuccess(body: unknown): body is { ok: true; value?: unknown } {
  return typeof body === "object" && body !== null && (body as { ok?: unknown }).ok === true;
}

function isFailure(body: unknown): body is { ok: false; error: unknown } {
  return typeof body === "object" && body !== null && (body as { ok?: unknown }).ok === false;
}
