// TextEncoder and TextDecoder over the worker's own codecs. A decoder in the
// middle of a stream keeps its state in the worker, under a session id.
import type { RealmHost } from "../realmHost";
import { brand, callHost, copyBytes, fromText, illegalInvocation, isBufferSource, toText, typedArrayKind, usv } from "./marshal";

type DecoderState = { encoding: string; fatal: boolean; ignoreBOM: boolean; session: number | null };

/** UTF-8 length of the code point at `index`, and how many UTF-16 units it takes. */
function codePointSize(text: string, index: number): [bytes: number, units: number] {
  const unit = text.charCodeAt(index);
  if (unit < 0x80) return [1, 1];
  if (unit < 0x800) return [2, 1];
  if (unit >= 0xd800 && unit <= 0xdbff && index + 1 < text.length && (text.charCodeAt(index + 1) & 0xfc00) === 0xdc00) return [4, 2];
  return [3, 1];
}

export function createTextCodecs(host: RealmHost) {
  const encoders = new WeakSet<object>();
  const decoders = new WeakMap<object, DecoderState>();
  const encode = (text: string) => new Uint8Array(callHost(host, "g_text_encode", toText(text)) as ArrayBuffer);

  class TextEncoder {
    constructor() {
      encoders.add(this);
    }

    get encoding(): string {
      if (!encoders.has(this)) illegalInvocation();
      return "utf-8";
    }

    encode(input: unknown = ""): Uint8Array {
      if (!encoders.has(this)) illegalInvocation();
      return encode(usv(input));
    }

    encodeInto(source: unknown, destination: unknown): { read: number; written: number } {
      if (!encoders.has(this)) illegalInvocation();
      if (typedArrayKind(destination) !== "Uint8Array") {
        throw new TypeError("Failed to execute 'encodeInto' on 'TextEncoder': parameter 2 is not of type 'Uint8Array'.");
      }
      const target = destination as Uint8Array;
      const text = usv(source);
      let read = 0;
      let written = 0;
      while (read < text.length) {
        const [bytes, units] = codePointSize(text, read);
        if (written + bytes > target.length) break;
        written += bytes;
        read += units;
      }
      if (read > 0) target.set(encode(text.slice(0, read)));
      return { read, written };
    }
  }
  brand(TextEncoder, "TextEncoder");

  const decoder = (self: unknown) => decoders.get(self as object) ?? illegalInvocation();

  class TextDecoder {
    constructor(label: unknown = "utf-8", options: unknown = undefined) {
      const settings = (options ?? {}) as { fatal?: unknown; ignoreBOM?: unknown };
      if (typeof settings !== "object" && typeof settings !== "function") {
        throw new TypeError("Failed to construct 'TextDecoder': The provided value is not of type 'TextDecoderOptions'.");
      }
      const fatal = Boolean(settings.fatal);
      const ignoreBOM = Boolean(settings.ignoreBOM);
      const encoding = fromText(callHost(host, "g_text_decoder", toText([String(label), fatal, ignoreBOM]))) as string;
      decoders.set(this, { encoding, fatal, ignoreBOM, session: null });
    }

    get encoding(): string {
      return decoder(this).encoding;
    }

    get fatal(): boolean {
      return decoder(this).fatal;
    }

    get ignoreBOM(): boolean {
      return decoder(this).ignoreBOM;
    }

    decode(input: unknown = undefined, options: unknown = undefined): string {
      const entry = decoder(this);
      if (input !== undefined && !isBufferSource(input)) {
        throw new TypeError("Failed to execute 'decode' on 'TextDecoder': The provided value is not of type '(ArrayBuffer or ArrayBufferView)'.");
      }
      const stream = Boolean((options as { stream?: unknown } | null | undefined)?.stream);
      const bytes = input === undefined ? new ArrayBuffer(0) : copyBytes(input);
      const request = toText([entry.encoding, entry.fatal, entry.ignoreBOM, entry.session, stream]);
      try {
        const { text, session } = fromText(callHost(host, "g_text_decode", request, bytes)) as { text: string; session: number | null };
        entry.session = session;
        return text;
      } catch (error) {
        // A failed last call ends the stream; the next decode starts afresh.
        if (!stream) entry.session = null;
        throw error;
      }
    }
  }
  brand(TextDecoder, "TextDecoder");

  /** Decodes a whole body as UTF-8, as Response.text() does. */
  const decodeUtf8 = (bytes: ArrayBuffer): string =>
    (fromText(callHost(host, "g_text_decode", toText(["utf-8", false, false, null, false]), bytes)) as { text: string }).text;

  return { TextEncoder, TextDecoder, decodeUtf8 };
}
