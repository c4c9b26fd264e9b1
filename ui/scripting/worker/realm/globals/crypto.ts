// crypto and crypto.subtle. Random bytes and every subtle operation are the
// worker's; a CryptoKey here is a handle whose key material stays there.
import type { RealmHost } from "../realmHost";
import { brand, callHost, callHostAsync, copyBytes, fromText, illegalInvocation, isBufferSource, toText, typedArrayKind } from "./marshal";

type KeyRecord = { id: number; type: string; extractable: boolean; algorithm: unknown; usages: string[] };

const CONSTRUCTING = Symbol("constructing");
const OPERATIONS = ["digest", "importKey", "exportKey", "sign", "verify", "encrypt", "decrypt", "generateKey", "deriveBits", "deriveKey"] as const;

function hexToBytes(hex: string): Uint8Array {
  const bytes = new Uint8Array(hex.length / 2);
  for (let index = 0; index < bytes.length; index += 1) bytes[index] = parseInt(hex.slice(index * 2, index * 2 + 2), 16);
  return bytes;
}

export function createCrypto(host: RealmHost) {
  const keys = new WeakMap<object, KeyRecord>();
  const key = (self: unknown): KeyRecord => keys.get(self as object) ?? illegalInvocation();

  class CryptoKey {
    constructor(token: unknown, record: KeyRecord) {
      if (token !== CONSTRUCTING) throw new TypeError("Illegal constructor");
      keys.set(this, { ...record, algorithm: revive(record.algorithm) });
    }

    get type(): string {
      return key(this).type;
    }

    get extractable(): boolean {
      return key(this).extractable;
    }

    get algorithm(): unknown {
      return key(this).algorithm;
    }

    get usages(): string[] {
      return key(this).usages;
    }
  }
  brand(CryptoKey, "CryptoKey");

  /** Values from the worker: bytes come tagged as hex, keys as records. */
  function revive(value: unknown): unknown {
    if (Array.isArray(value)) return value.map(revive);
    if (value === null || typeof value !== "object") return value;
    const record = value as Record<string, unknown>;
    if (typeof record.$hex === "string") return hexToBytes(record.$hex);
    const out: Record<string, unknown> = {};
    for (const name of Object.keys(record)) out[name] = revive(record[name]);
    return out;
  }

  /** Arguments for the worker: buffers go alongside, keys by id; undefined is kept apart from null. */
  function pack(value: unknown, buffers: ArrayBuffer[]): unknown {
    if (value === undefined) return { $undefined: true };
    if (value === null || (typeof value !== "object" && typeof value !== "function")) {
      if (typeof value === "bigint") throw new TypeError("Cannot convert a BigInt value to a number");
      return value;
    }
    const handle = keys.get(value);
    if (handle) return { $key: handle.id };
    if (isBufferSource(value)) {
      buffers.push(copyBytes(value));
      // The kind goes too: the worker checks some members' types (an RSA exponent must be a Uint8Array).
      const kind = value instanceof ArrayBuffer ? "ArrayBuffer" : (typedArrayKind(value) ?? "DataView");
      return { $bytes: buffers.length - 1, kind };
    }
    if (Array.isArray(value)) return value.map((item) => pack(item, buffers));
    if (typeof value === "function") return {};
    const out: Record<string, unknown> = {};
    const source = value as Record<string, unknown>;
    for (const name in source) {
      const item = source[name];
      if (item !== undefined && typeof item !== "function") out[name] = pack(item, buffers);
    }
    return out;
  }

  function result(value: unknown): unknown {
    if (value instanceof ArrayBuffer) return value;
    const record = fromText(value) as { boolean?: boolean; key?: KeyRecord; pair?: { publicKey: KeyRecord; privateKey: KeyRecord }; jwk?: unknown };
    if (record.key) return new CryptoKey(CONSTRUCTING, record.key);
    if (record.pair) {
      return { publicKey: new CryptoKey(CONSTRUCTING, record.pair.publicKey), privateKey: new CryptoKey(CONSTRUCTING, record.pair.privateKey) };
    }
    if ("jwk" in record) return record.jwk;
    return record.boolean;
  }

  function subtleCall(operation: string, args: unknown[]): Promise<unknown> {
    try {
      const buffers: ArrayBuffer[] = [];
      const packed = args.map((arg) => pack(arg, buffers));
      return callHostAsync(host, "g_subtle", toText({ operation, args: packed }), ...buffers).then(result);
    } catch (error) {
      return Promise.reject(error);
    }
  }

  class SubtleCrypto {}
  for (const operation of OPERATIONS) {
    Object.defineProperty(SubtleCrypto.prototype, operation, {
      value: {
        [operation](...args: unknown[]) {
          return subtleCall(operation, args);
        },
      }[operation],
      writable: true,
      enumerable: true,
      configurable: true,
    });
  }
  brand(SubtleCrypto, "SubtleCrypto");
  const subtle = new SubtleCrypto();

  class Crypto {
    get subtle(): SubtleCrypto {
      return subtle;
    }

    getRandomValues<T>(array: T): T {
      if (arguments.length < 1) throw new TypeError("Failed to execute 'getRandomValues' on 'Crypto': 1 argument required, but only 0 present.");
      const kind = typedArrayKind(array) ?? (ArrayBuffer.isView(array) ? "DataView" : "other");
      const view = array as unknown as ArrayBufferView;
      const length = kind === "other" ? 0 : kind === "DataView" ? view.byteLength : (view as Uint8Array).length;
      const bytes = callHost(host, "g_random", kind, length) as ArrayBuffer;
      new Uint8Array(view.buffer, view.byteOffset, view.byteLength).set(new Uint8Array(bytes));
      return array;
    }

    randomUUID(): string {
      return callHost(host, "g_random_uuid") as string;
    }
  }
  brand(Crypto, "Crypto");

  return { crypto: new Crypto() };
}
