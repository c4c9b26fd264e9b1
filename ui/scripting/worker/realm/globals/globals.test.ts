// @vitest-environment node
import { createServer, type IncomingMessage, type Server, type ServerResponse } from "node:http";
import type { AddressInfo } from "node:net";
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { bodyBudgetText, createGlobalsBridge, MAX_FETCHES_IN_FLIGHT, MAX_KEYS, MAX_TIMERS } from "../../bridge/globalsBridge";
import { loadEngine } from "../../engine/loadEngine";
import { Realm, RealmInterrupted, type HostFunctions } from "../../engine/realm";
import source from "./testRealm.ts?realm-source";

type Outcome = { value: unknown } | { error: { name?: string; message?: string; type?: string; isError?: boolean; thrown?: unknown } };

/**
 * The bridge's functions, with every promise they hand out tracked: a realm
 * may only be disposed once none of them is still pending inside it.
 */
function tracked(bridge: ReturnType<typeof createGlobalsBridge>) {
  const pending = new Set<Promise<unknown>>();
  const functions: HostFunctions = {};
  for (const [name, fn] of Object.entries(bridge.functions)) {
    functions[name] = (...args) => {
      const result = fn(...args);
      if (result instanceof Promise) {
        pending.add(result);
        result.then(
          () => pending.delete(result),
          () => pending.delete(result),
        );
      }
      return result;
    };
  }
  return {
    functions,
    async end(realm: Realm) {
      bridge.dispose();
      while (pending.size) await Promise.allSettled([...pending]);
      realm.dispose();
    },
  };
}

/** Runs a snippet (an async function body) in a fresh realm and gives what it returned or threw. */
async function inRealm(code: string, limits?: Parameters<typeof createGlobalsBridge>[1]): Promise<Outcome> {
  const engine = await loadEngine();
  let realm: Realm | undefined;
  const bridge = tracked(
    createGlobalsBridge(
      {
        fireTimer: (id) => {
          if (realm?.alive) realm.call("timer", id);
        },
      },
      limits,
    ),
  );
  const outcome = new Promise<Outcome>((resolve) => {
    realm = Realm.create(engine, source, { ...bridge.functions, report: (text) => void resolve(JSON.parse(String(text))) });
  });
  realm!.call("run", code);
  try {
    return await outcome;
  } finally {
    await bridge.end(realm!);
  }
}

async function value(code: string, limits?: Parameters<typeof createGlobalsBridge>[1]): Promise<any> {
  const outcome = await inRealm(code, limits);
  if ("error" in outcome) throw new Error(`The snippet threw: ${JSON.stringify(outcome.error)}`);
  return outcome.value;
}

async function failure(code: string) {
  const outcome = await inRealm(code);
  if (!("error" in outcome)) throw new Error(`The snippet returned ${JSON.stringify(outcome.value)}`);
  return outcome.error;
}

function thrownBy(work: () => unknown): { name: string; message: string } {
  try {
    work();
  } catch (error) {
    return { name: (error as Error).name, message: (error as Error).message };
  }
  throw new Error("Nothing was thrown");
}

const URL_PARTS = ["href", "origin", "protocol", "username", "password", "host", "hostname", "port", "pathname", "search", "hash"] as const;
const partsOf = (url: URL) => Object.fromEntries(URL_PARTS.map((name) => [name, url[name]]));

describe("the realm's globals", () => {
  it("are defined like built-ins: not enumerable, named, and tagged", async () => {
    const names = ["URL", "URLSearchParams", "TextEncoder", "TextDecoder", "AbortController", "AbortSignal", "Headers", "Response", "DOMException", "fetch", "setTimeout", "clearTimeout"];
    const result = await value(`
      const names = ${JSON.stringify(names)};
      return {
        enumerable: Object.keys(globalThis).filter((name) => names.includes(name) || name === "crypto"),
        names: names.map((name) => globalThis[name].name),
        tags: [new URL("http://a/"), new URLSearchParams(), crypto, crypto.subtle, new Headers()].map((item) => Object.prototype.toString.call(item)),
      };
    `);
    expect(result).toEqual({
      enumerable: [],
      names,
      tags: ["[object URL]", "[object URLSearchParams]", "[object Crypto]", "[object SubtleCrypto]", "[object Headers]"],
    });
  });
});

describe("URL", () => {
  it.each([
    ["https://user:pa%20ss@Example.COM:8080/a/../b/./c?x=1&y=%20#frag", undefined],
    ["../d?q", "http://h.example/a/b/c"],
    ["HTTP://[::1]:80/", undefined],
    ["https://xn--nxasmq6b.example/ü?ä=ö#é", undefined],
    ["file:///C:/dir/file.txt", undefined],
    ["mailto:someone@example.com", undefined],
    ["blob:https://a.example/uuid", undefined],
    ["//other.example/x", "https://base.example/"],
    ["  http://a.example/\tpath\n ", undefined],
    ["http://a.example/\u0000x", undefined],
  ])("parses %j against %j exactly as the worker does", async (input, base) => {
    const expected = partsOf(base === undefined ? new URL(input) : new URL(input, base));
    const args = base === undefined ? JSON.stringify(input) : `${JSON.stringify(input)}, ${JSON.stringify(base)}`;
    const result = await value(`
      const url = new URL(${args});
      return { ...Object.fromEntries(${JSON.stringify(URL_PARTS)}.map((name) => [name, url[name]])), string: String(url), json: JSON.stringify({ url }) };
    `);
    expect(result).toEqual({ ...expected, string: expected.href, json: JSON.stringify({ url: expected.href }) });
  });

  it("throws the worker's TypeError for an invalid URL, and canParse says false", async () => {
    const expected = thrownBy(() => new URL("not a url"));
    expect(await failure(`new URL("not a url")`)).toMatchObject({ ...expected, type: "TypeError", isError: true });
    expect(await value(`return [URL.canParse("not a url"), URL.canParse("/x", "http://a/"), URL.canParse("http://a/")]`)).toEqual([false, true, true]);
  });

  it.each([
    ["protocol", "ftp"],
    ["protocol", "mailto"],
    ["username", "us er"],
    ["password", "p@ss"],
    ["host", "other.example:99"],
    ["hostname", "[::1]"],
    ["port", "65536"],
    ["port", "443"],
    ["pathname", "/a b/%zz/ü"],
    ["search", "q=1 2&r=#"],
    ["search", ""],
    ["hash", "#x y"],
    ["href", "http://replaced.example/new?z=9"],
  ])("sets %s to %j as the worker does", async (name, input) => {
    const url = new URL("https://user:pw@start.example:8443/p/q?old=1#h");
    (url as unknown as Record<string, string>)[name] = input;
    const result = await value(`
      const url = new URL("https://user:pw@start.example:8443/p/q?old=1#h");
      url[${JSON.stringify(name)}] = ${JSON.stringify(input)};
      return url.href;
    `);
    expect(result).toBe(url.href);
  });

  it("rejects an invalid href set with the worker's TypeError and keeps the old URL", async () => {
    const expected = thrownBy(() => {
      new URL("http://a/").href = "::";
    });
    const result = await value(`
      const url = new URL("http://a/x");
      try { url.href = "::"; } catch (error) { return [error instanceof TypeError, error.message, url.href]; }
    `);
    expect(result).toEqual([true, expected.message, "http://a/x"]);
  });

  it("keeps searchParams and the query in step in both directions", async () => {
    const result = await value(`
      const url = new URL("http://a.example/p?b=2&a=1#frag");
      const params = url.searchParams;
      const seen = [];
      params.append("c", "x y");
      seen.push(url.href);
      params.sort();
      seen.push(url.search);
      url.search = "?z=%F0%9F%98%80";
      seen.push(params.get("z"), params === url.searchParams);
      url.href = "http://b.example/?k=v";
      seen.push(params.get("k"), params.get("z"));
      params.delete("k");
      seen.push(url.href);
      return seen;
    `);
    expect(result).toEqual(["http://a.example/p?b=2&a=1&c=x+y#frag", "?a=1&b=2&c=x+y", "😀", true, "v", null, "http://b.example/"]);
  });
});

describe("URLSearchParams", () => {
  it.each([
    ["a string, dropping one leading ?", `"?a=1&b=x+y&c=%20&d&=e&a=2"`, "?a=1&b=x+y&c=%20&d&=e&a=2"],
    ["a record", `{ a: "1", "b c": "ü&=", n: 5 }`, { a: "1", "b c": "ü&=", n: "5" }],
    ["pairs", `[["a", "1"], ["a", "2"], ["", ""]]`, [["a", "1"], ["a", "2"], ["", ""]]],
    ["any iterable of pairs", `new Map([["k", "v"], ["k2", "v2"]])`, new Map([["k", "v"], ["k2", "v2"]])],
    ["another URLSearchParams", `new URLSearchParams("x=1&y=2")`, new URLSearchParams("x=1&y=2")],
  ])("builds from %s as the worker does", async (_, init, nodeInit) => {
    const expected = new URLSearchParams(nodeInit as ConstructorParameters<typeof URLSearchParams>[0]);
    const result = await value(`const params = new URLSearchParams(${init}); return [params.toString(), [...params], params.size];`);
    expect(result).toEqual([expected.toString(), [...expected], expected.size]);
  });

  it("reads null as the text \"null\", as WebIDL converts it", async () => {
    expect(await value(`return new URLSearchParams(null).toString()`)).toBe("null=");
  });

  it("throws a TypeError for a pair that is not two items long", async () => {
    expect(await failure(`new URLSearchParams([["a", "b", "c"]])`)).toMatchObject({ type: "TypeError" });
  });

  it("edits, reads and serializes its list as the worker's does", async () => {
    const steps = (params: URLSearchParams) => {
      const seen: unknown[] = [];
      params.append("a", "3");
      params.set("b", "new");
      params.delete("c", "2");
      seen.push(params.get("a"), params.getAll("a"), params.get("none"), params.has("a"), params.has("a", "9"), params.has("c"));
      params.sort();
      seen.push(params.toString(), [...params.keys()], [...params.values()], [...params.entries()], params.size);
      const each: unknown[] = [];
      params.forEach((value, key, self) => each.push([key, value, self === params]));
      seen.push(each);
      params.delete("a");
      seen.push(params.toString());
      return seen;
    };
    const start = "b=1&a=1&c=1&b=2&c=2&a=2&%F0%9F%98%80=%E2%82%AC&sp=a+b";
    const result = await value(`
      const steps = ${steps.toString()};
      return steps(new URLSearchParams(${JSON.stringify(start)}));
    `);
    expect(result).toEqual(steps(new URLSearchParams(start)));
  });

  it("iterates live, seeing pairs added while iterating", async () => {
    const result = await value(`
      const params = new URLSearchParams("a=1");
      const seen = [];
      for (const [key] of params) { seen.push(key); if (seen.length === 1) params.append("b", "2"); }
      return seen;
    `);
    expect(result).toEqual(["a", "b"]);
  });
});

describe("TextEncoder", () => {
  it.each([["plain ascii"], ["nul \u0000 inside"], ["ü€😀"], ["lone \ud800 surrogate"], [""]])("encodes %j to the worker's bytes", async (input) => {
    const result = await value(`const bytes = new TextEncoder().encode(${JSON.stringify(input)}); return [bytes instanceof Uint8Array, Array.from(bytes)];`);
    expect(result).toEqual([true, Array.from(new TextEncoder().encode(input))]);
  });

  it.each([
    ["a€😀b", 0],
    ["a€😀b", 3],
    ["a€😀b", 5],
    ["a€😀b", 8],
    ["a€😀b", 9],
    ["x\ud800y", 4],
  ])("encodes %j into %i bytes, whole code points only, as the worker does", async (input, size) => {
    const target = new Uint8Array(size);
    const expected = new TextEncoder().encodeInto(input, target);
    const result = await value(`
      const target = new Uint8Array(${size});
      const outcome = new TextEncoder().encodeInto(${JSON.stringify(input)}, target);
      return [outcome, Array.from(target)];
    `);
    expect(result).toEqual([{ read: expected.read, written: expected.written }, Array.from(target)]);
  });

  it("reports its encoding as utf-8", async () => {
    expect(await value(`return new TextEncoder().encoding`)).toBe("utf-8");
  });
});

describe("TextDecoder", () => {
  it.each([
    ["utf-8", [0xef, 0xbb, 0xbf, 0x68, 0xc3, 0xbc, 0x00, 0x21], {}],
    ["utf-8", [0xef, 0xbb, 0xbf, 0x68], { ignoreBOM: true }],
    ["UTF8", [0xff, 0x61], {}],
    ["latin1", [0x80, 0xe9, 0x41], {}],
    ["utf-16le", [0x3d, 0xd8, 0x00, 0xde, 0x41, 0x00], {}],
    ["utf-16be", [0x00, 0x41, 0xd8, 0x3d], {}],
  ])("decodes with label %j as the worker does", async (label, bytes, options) => {
    const decoder = new TextDecoder(label, options);
    const expected = [decoder.encoding, decoder.fatal, decoder.ignoreBOM, decoder.decode(new Uint8Array(bytes))];
    const result = await value(`
      const decoder = new TextDecoder(${JSON.stringify(label)}, ${JSON.stringify(options)});
      return [decoder.encoding, decoder.fatal, decoder.ignoreBOM, decoder.decode(new Uint8Array(${JSON.stringify(bytes)}))];
    `);
    expect(result).toEqual(expected);
  });

  it("decodes from ArrayBuffers, views at an offset, and nothing at all", async () => {
    const result = await value(`
      const decoder = new TextDecoder();
      const bytes = new TextEncoder().encode("--hello--");
      return [decoder.decode(bytes.buffer), decoder.decode(new DataView(bytes.buffer, 2, 5)), decoder.decode()];
    `);
    expect(result).toEqual(["--hello--", "hello", ""]);
  });

  it("carries a code point split across chunks when streaming, and flushes at the end", async () => {
    const bytes = [...new TextEncoder().encode("a😀b€")];
    const chunks = [bytes.slice(0, 2), bytes.slice(2, 4), bytes.slice(4, 7), bytes.slice(7, 8)];
    const decoder = new TextDecoder();
    const expected = [...chunks.map((chunk) => decoder.decode(new Uint8Array(chunk), { stream: true })), decoder.decode()];
    const result = await value(`
      const decoder = new TextDecoder();
      const chunks = ${JSON.stringify(chunks)};
      return [...chunks.map((chunk) => decoder.decode(new Uint8Array(chunk), { stream: true })), decoder.decode()];
    `);
    expect(result).toEqual(expected);
    expect(result.join("")).toBe("a😀b\ufffd");
  });

  it("throws the worker's TypeError for malformed input when fatal", async () => {
    const expected = thrownBy(() => new TextDecoder("utf-8", { fatal: true }).decode(new Uint8Array([0xc3, 0x28])));
    expect(await failure(`new TextDecoder("utf-8", { fatal: true }).decode(new Uint8Array([0xc3, 0x28]))`)).toMatchObject({ ...expected, type: "TypeError" });
  });

  it("throws the worker's RangeError for an unknown label", async () => {
    const expected = thrownBy(() => new TextDecoder("no-such-encoding"));
    expect(await failure(`new TextDecoder("no-such-encoding")`)).toMatchObject({ ...expected, type: "RangeError" });
  });
});

describe("crypto", () => {
  it("fills the typed array it is given and returns that same array", async () => {
    const result = await value(`
      const array = new Uint32Array(new ArrayBuffer(64), 16, 8);
      const returned = crypto.getRandomValues(array);
      const whole = new Uint8Array(array.buffer);
      return [returned === array, whole.slice(0, 16).every((b) => b === 0), whole.slice(48).every((b) => b === 0), array.some((n) => n !== 0)];
    `);
    expect(result).toEqual([true, true, true, true]);
  });

  it.each([
    ["more than 65536 bytes", "new Uint8Array(65537)", () => crypto.getRandomValues(new Uint8Array(65537))],
    ["a float array", "new Float64Array(4)", () => crypto.getRandomValues(new Float64Array(4) as unknown as Uint8Array)],
    ["a DataView", "new DataView(new ArrayBuffer(4))", () => crypto.getRandomValues(new DataView(new ArrayBuffer(4)) as unknown as Uint8Array)],
    ["a plain object", "{}", () => crypto.getRandomValues({} as Uint8Array)],
  ])("refuses %s with the worker's error", async (_, input, oracle) => {
    const expected = thrownBy(oracle);
    expect(await failure(`crypto.getRandomValues(${input})`)).toMatchObject({ name: expected.name, message: expected.message, isError: true });
  });

  it("throws a DOMException with its legacy code past the entropy limit", async () => {
    expect(await value(`try { crypto.getRandomValues(new Uint8Array(65537)); } catch (error) { return [error instanceof DOMException, error.name, error.code]; }`)).toEqual([
      true,
      "QuotaExceededError",
      22,
    ]);
  });

  it("makes version 4 UUIDs", async () => {
    const result = await value(`return [crypto.randomUUID(), crypto.randomUUID()]`);
    expect(result[0]).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(result[0]).not.toBe(result[1]);
  });
});

describe("crypto.subtle", () => {
  const hex = (buffer: ArrayBuffer) => Buffer.from(buffer).toString("hex");
  const realmHex = `const hex = (buffer) => Array.from(new Uint8Array(buffer), (b) => b.toString(16).padStart(2, "0")).join("");`;

  it.each(["SHA-1", "SHA-256", "SHA-384", "SHA-512"])("digests with %s as the worker does", async (algorithm) => {
    const data = new TextEncoder().encode("digest me \u0000 ü");
    const expected = hex(await crypto.subtle.digest(algorithm, data));
    expect(await value(`${realmHex} return hex(await crypto.subtle.digest(${JSON.stringify(algorithm)}, new TextEncoder().encode("digest me \\u0000 ü")));`)).toBe(expected);
  });

  it("signs and verifies with an imported HMAC key, and shows the key's properties", async () => {
    const secret = new TextEncoder().encode("secret");
    const key = await crypto.subtle.importKey("raw", secret, { name: "HMAC", hash: "SHA-256" }, true, ["sign", "verify"]);
    const signature = hex(await crypto.subtle.sign("HMAC", key, new TextEncoder().encode("message")));
    const result = await value(`
      ${realmHex}
      const key = await crypto.subtle.importKey("raw", new TextEncoder().encode("secret"), { name: "HMAC", hash: "SHA-256" }, true, ["sign", "verify"]);
      const signature = await crypto.subtle.sign("HMAC", key, new TextEncoder().encode("message"));
      return {
        signature: hex(signature),
        good: await crypto.subtle.verify("HMAC", key, signature, new TextEncoder().encode("message")),
        bad: await crypto.subtle.verify("HMAC", key, signature, new TextEncoder().encode("other")),
        key: { type: key.type, extractable: key.extractable, algorithm: key.algorithm, usages: key.usages, same: key.algorithm === key.algorithm },
        raw: hex(await crypto.subtle.exportKey("raw", key)),
        jwk: await crypto.subtle.exportKey("jwk", key),
      };
    `);
    expect(result).toEqual({
      signature,
      good: true,
      bad: false,
      key: { type: key.type, extractable: key.extractable, algorithm: key.algorithm, usages: key.usages, same: true },
      raw: hex(secret.buffer),
      jwk: await crypto.subtle.exportKey("jwk", key),
    });
  });

  it("encrypts with AES-GCM what the worker decrypts with the same key", async () => {
    const keyBytes = Array.from({ length: 16 }, (_, index) => index);
    const iv = Array.from({ length: 12 }, (_, index) => 100 + index);
    const cipher = await value(`
      ${realmHex}
      const key = await crypto.subtle.importKey("raw", new Uint8Array(${JSON.stringify(keyBytes)}), "AES-GCM", false, ["encrypt", "decrypt"]);
      const algorithm = { name: "AES-GCM", iv: new Uint8Array(${JSON.stringify(iv)}), additionalData: new TextEncoder().encode("aad") };
      const sealed = await crypto.subtle.encrypt(algorithm, key, new TextEncoder().encode("plain text"));
      const opened = new TextDecoder().decode(await crypto.subtle.decrypt(algorithm, key, sealed));
      return [hex(sealed), opened];
    `);
    const key = await crypto.subtle.importKey("raw", new Uint8Array(keyBytes), "AES-GCM", false, ["decrypt"]);
    const opened = await crypto.subtle.decrypt(
      { name: "AES-GCM", iv: new Uint8Array(iv), additionalData: new TextEncoder().encode("aad") },
      key,
      Buffer.from(cipher[0], "hex"),
    );
    expect([new TextDecoder().decode(opened), cipher[1]]).toEqual(["plain text", "plain text"]);
  });

  it("generates an ECDSA pair whose signature the worker verifies with the exported public key", async () => {
    const [spki, signature, types] = await value(`
      ${realmHex}
      const pair = await crypto.subtle.generateKey({ name: "ECDSA", namedCurve: "P-256" }, false, ["sign", "verify"]);
      const signature = await crypto.subtle.sign({ name: "ECDSA", hash: "SHA-256" }, pair.privateKey, new TextEncoder().encode("signed"));
      return [hex(await crypto.subtle.exportKey("spki", pair.publicKey)), hex(signature), [pair.publicKey.type, pair.privateKey.type, pair.privateKey.extractable, pair.privateKey.usages]];
    `);
    const publicKey = await crypto.subtle.importKey("spki", Buffer.from(spki, "hex"), { name: "ECDSA", namedCurve: "P-256" }, false, ["verify"]);
    expect(await crypto.subtle.verify({ name: "ECDSA", hash: "SHA-256" }, publicKey, Buffer.from(signature, "hex"), new TextEncoder().encode("signed"))).toBe(true);
    expect(types).toEqual(["public", "private", false, ["sign"]]);
  });

  it("gives an RSA key's public exponent back as bytes", async () => {
    const result = await value(`
      const pair = await crypto.subtle.generateKey({ name: "RSASSA-PKCS1-v1_5", modulusLength: 1024, publicExponent: new Uint8Array([1, 0, 1]), hash: "SHA-256" }, true, ["sign", "verify"]);
      const { publicExponent, ...rest } = pair.publicKey.algorithm;
      return [publicExponent instanceof Uint8Array, Array.from(publicExponent), rest];
    `);
    expect(result).toEqual([true, [1, 0, 1], { name: "RSASSA-PKCS1-v1_5", modulusLength: 1024, hash: { name: "SHA-256" } }]);
  });

  it("derives bits with PBKDF2 and a key with HKDF as the worker does", async () => {
    const password = await crypto.subtle.importKey("raw", new TextEncoder().encode("pw"), "PBKDF2", false, ["deriveBits"]);
    const bits = hex(await crypto.subtle.deriveBits({ name: "PBKDF2", salt: new TextEncoder().encode("salt"), iterations: 1000, hash: "SHA-256" }, password, 256));
    const material = await crypto.subtle.importKey("raw", new TextEncoder().encode("ikm"), "HKDF", false, ["deriveKey"]);
    const hkdf = { name: "HKDF", hash: "SHA-256", salt: new TextEncoder().encode("s"), info: new TextEncoder().encode("i") };
    const derived = await crypto.subtle.deriveKey(hkdf, material, { name: "AES-GCM", length: 128 }, true, ["encrypt"]);
    const result = await value(`
      ${realmHex}
      const password = await crypto.subtle.importKey("raw", new TextEncoder().encode("pw"), "PBKDF2", false, ["deriveBits"]);
      const bits = await crypto.subtle.deriveBits({ name: "PBKDF2", salt: new TextEncoder().encode("salt"), iterations: 1000, hash: "SHA-256" }, password, 256);
      const material = await crypto.subtle.importKey("raw", new TextEncoder().encode("ikm"), "HKDF", false, ["deriveKey"]);
      const hkdf = { name: "HKDF", hash: "SHA-256", salt: new TextEncoder().encode("s"), info: new TextEncoder().encode("i") };
      const derived = await crypto.subtle.deriveKey(hkdf, material, { name: "AES-GCM", length: 128 }, true, ["encrypt"]);
      return [hex(bits), hex(await crypto.subtle.exportKey("raw", derived)), derived.algorithm];
    `);
    expect(result).toEqual([bits, hex(await crypto.subtle.exportKey("raw", derived)), derived.algorithm]);
  });

  it("rejects what the worker rejects, with the worker's error names", async () => {
    const cases = [
      `crypto.subtle.digest("SHA-3", new Uint8Array(1))`,
      `crypto.subtle.importKey("raw", new Uint8Array(16), "AES-GCM", false, ["sign"])`,
      `crypto.subtle.importKey("raw", new Uint8Array(5), "AES-GCM", false, ["encrypt"])`,
      `crypto.subtle.importKey("raw", new Uint8Array(16), "AES-GCM", false, ["encrypt"]).then((key) => crypto.subtle.exportKey("raw", key))`,
      `crypto.subtle.sign("HMAC", { type: "secret" }, new Uint8Array(1))`,
    ];
    const expected: string[] = [];
    for (const code of cases) {
      const run = new Function("crypto", `return ${code}`) as (c: Crypto) => Promise<unknown>;
      expected.push(await run(crypto).then(() => "resolved", (error: Error) => error.name));
    }
    const result = await value(`
      const names = [];
      for (const run of [${cases.map((code) => `() => ${code}`).join(", ")}]) {
        names.push(await run().then(() => "resolved", (error) => error.name));
      }
      return names;
    `);
    expect(result).toEqual(expected);
    expect(result).not.toContain("resolved");
  });
});

describe("AbortController and AbortSignal", () => {
  it("aborts once, with the given reason, calling onabort and listeners in the order they were added", async () => {
    const result = await value(`
      const controller = new AbortController();
      const { signal } = controller;
      const calls = [];
      signal.addEventListener("abort", (event) => calls.push(["first", event.type, event.target === signal]));
      signal.onabort = function (event) { calls.push(["handler", this === signal]); };
      signal.addEventListener("abort", { handleEvent: () => calls.push(["object"]) }, { once: true });
      const removed = () => calls.push(["removed"]);
      signal.addEventListener("abort", removed);
      signal.removeEventListener("abort", removed);
      signal.addEventListener("abort", () => { throw new Error("ignored"); });
      signal.addEventListener("abort", () => calls.push(["after a throwing listener"]));
      const before = [signal.aborted, signal.reason];
      controller.abort("why");
      controller.abort("again");
      let thrown;
      try { signal.throwIfAborted(); } catch (error) { thrown = error; }
      return { before, after: [signal.aborted, signal.reason], thrown, calls };
    `);
    expect(result).toEqual({
      before: [false, null],
      after: [true, "why"],
      thrown: "why",
      calls: [["first", "abort", true], ["handler", true], ["object"], ["after a throwing listener"]],
    });
  });

  it("gives an AbortError DOMException as the reason when none is given", async () => {
    const result = await value(`
      const reasons = [AbortSignal.abort().reason, (() => { const c = new AbortController(); c.abort(); return c.signal.reason; })()];
      return reasons.map((reason) => [reason instanceof DOMException, reason instanceof Error, reason.name, reason.code]);
    `);
    expect(result).toEqual([
      [true, true, "AbortError", 20],
      [true, true, "AbortError", 20],
    ]);
  });

  it("times out with a TimeoutError, firing its abort event", async () => {
    const result = await value(`
      const signal = AbortSignal.timeout(1);
      const before = signal.aborted;
      const event = await new Promise((resolve) => signal.addEventListener("abort", (e) => resolve(e.type)));
      return [before, event, signal.reason.name, signal.reason instanceof DOMException];
    `);
    expect(result).toEqual([false, "abort", "TimeoutError", true]);
  });

  it.each([["new AbortSignal()"], ["AbortSignal.timeout(-1)"], ["AbortSignal.timeout(Infinity)"]])("throws a TypeError for %s", async (code) => {
    expect(await failure(code)).toMatchObject({ type: "TypeError" });
  });
});

describe("setTimeout and clearTimeout", () => {
  it("runs callbacks by delay with their extra arguments, skipping cleared ones and surviving a throwing one", async () => {
    const result = await value(`
      const order = [];
      await new Promise((resolve) => {
        setTimeout((a, b) => order.push(["late", a, b]), 20, "x", 2);
        setTimeout(() => { order.push(["throws"]); throw new Error("ignored"); }, 0);
        const cleared = setTimeout(() => order.push(["cleared"]), 5);
        setTimeout(() => order.push(["early"]), 1);
        clearTimeout(cleared);
        setTimeout(resolve, 40);
      });
      return order;
    `);
    expect(result).toEqual([["throws"], ["early"], ["late", "x", 2]]);
  });

  it("lets a passed deadline out of a timer callback, though it keeps the callback's own errors in", async () => {
    const engine = await loadEngine();
    let realm: Realm | undefined;
    const fired = new Promise<unknown>((resolve) => {
      const bridge = tracked(
        createGlobalsBridge({
          fireTimer: (id) => {
            try {
              realm!.call("timer", id);
              resolve("returned");
            } catch (error) {
              resolve(error);
            }
            void bridge.end(realm!);
          },
        }),
      );
      realm = Realm.create(engine, source, { ...bridge.functions, report: () => undefined });
    });
    realm!.call("run", `setTimeout(() => { try { for (;;) {} } catch { return "caught"; } }, 0);`);
    realm!.setDeadline(performance.now() + 50);
    expect(await fired).toBeInstanceOf(RealmInterrupted);
  });

  it.each([[`setTimeout("code()", 1)`], [`setTimeout()`]])("throws a TypeError for %s", async (code) => {
    expect(await failure(code)).toMatchObject({ type: "TypeError", message: "setTimeout needs a function" });
  });

  it("refuses more live timers than the bound, and takes new ones once some are cleared", async () => {
    const result = await value(`
      const ids = [];
      for (let i = 0; i < ${MAX_TIMERS}; i += 1) ids.push(setTimeout(() => {}, 100000));
      let refused;
      try { setTimeout(() => {}, 1); } catch (error) { refused = error.message; }
      clearTimeout(ids[0]);
      const again = typeof setTimeout(() => {}, 100000);
      return [refused, again];
    `);
    expect(result).toEqual([`A script may have at most ${MAX_TIMERS} timers pending`, "number"]);
  });
});

describe("the globals bridge", () => {
  it("calls no timer back once disposed", async () => {
    const fireTimer = vi.fn();
    const bridge = createGlobalsBridge({ fireTimer });
    bridge.functions.g_timer_start(0);
    bridge.dispose();
    await new Promise((resolve) => setTimeout(resolve, 10));
    expect(fireTimer).not.toHaveBeenCalled();
  });

  it("holds no more crypto keys than its bound", async () => {
    const result = await value(`
      const make = () => crypto.subtle.importKey("raw", new Uint8Array(16), "AES-GCM", false, ["encrypt"]);
      const keys = await Promise.all(Array.from({ length: ${MAX_KEYS} }, make));
      const refused = await make().then(() => "made", (error) => error.message);
      return [keys.length, refused];
    `);
    expect(result).toEqual([MAX_KEYS, `A script may hold at most ${MAX_KEYS} crypto keys`]);
  });
});

describe("fetch", () => {
  let server: Server;
  let origin: string;
  const hanging = new Set<ServerResponse>();
  const closed: string[] = [];

  beforeAll(async () => {
    server = createServer(async (request: IncomingMessage, response: ServerResponse) => {
      const chunks: Buffer[] = [];
      for await (const chunk of request) chunks.push(chunk as Buffer);
      const url = new URL(request.url ?? "/", "http://localhost");
      if (url.pathname === "/hang") {
        hanging.add(response);
        response.on("close", () => closed.push(url.search));
        return;
      }
      if (url.pathname === "/trickle") {
        hanging.add(response);
        response.on("close", () => closed.push("?trickle"));
        response.writeHead(200, { "content-type": "text/plain" });
        response.write("partial");
        return;
      }
      if (url.pathname === "/bytes") {
        // As many bytes as asked for, in chunks of 1 MB, as fast as the reader takes them.
        let left = Number(url.searchParams.get("size"));
        const chunk = Buffer.alloc(1024 * 1024, 0x61);
        response.on("close", () => closed.push(url.search));
        response.writeHead(200, { "content-type": "application/octet-stream" });
        const pump = () => {
          while (left > 0) {
            const part = left >= chunk.length ? chunk : chunk.subarray(0, left);
            left -= part.length;
            if (!response.write(part)) return void response.once("drain", pump);
          }
          response.end();
        };
        pump();
        return;
      }
      if (url.pathname === "/redirect") {
        response.writeHead(302, { location: "/echo?redirected" }).end();
        return;
      }
      if (url.pathname === "/empty") {
        response.writeHead(204, "Nothing Here").end();
        return;
      }
      const body = Buffer.concat(chunks);
      response.writeHead(201, "Made It", { "content-type": "application/json; charset=utf-8", "x-multi": ["a", "b"] });
      response.end(JSON.stringify({ method: request.method, url: request.url, headers: request.headers, body: body.toString("latin1"), text: "é\u0000" }));
    });
    await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
    origin = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
  });

  afterAll(async () => {
    for (const response of hanging) response.destroy();
    await new Promise((resolve) => server.close(resolve));
  });

  it("returns the response the worker's fetch got, headers, status and all", async () => {
    const expected = await fetch(`${origin}/echo`);
    const result = await value(`
      const response = await fetch(${JSON.stringify(`${origin}/echo`)});
      return {
        status: response.status, statusText: response.statusText, ok: response.ok, url: response.url,
        redirected: response.redirected, type: response.type,
        headers: [...response.headers], multi: response.headers.get("X-Multi"), used: response.bodyUsed,
        immutable: (() => { try { response.headers.set("x", "y"); return "changed"; } catch (error) { return error instanceof TypeError; } })(),
        json: await response.json(), usedAfter: response.bodyUsed,
      };
    `);
    expect(result).toMatchObject({
      status: 201,
      statusText: "Made It",
      ok: true,
      url: `${origin}/echo`,
      redirected: false,
      type: expected.type,
      multi: "a, b",
      used: false,
      immutable: true,
      json: { method: "GET", url: "/echo", text: "é\u0000" },
      usedAfter: true,
    });
    expect(result.headers.map(([name]: [string]) => name)).toEqual([...expected.headers].map(([name]) => name));
  });

  it.each([
    ["a string", `"text ü"`, "text/plain;charset=UTF-8", "text ü"],
    ["URLSearchParams", `new URLSearchParams({ a: "1 2", b: "ü" })`, "application/x-www-form-urlencoded;charset=UTF-8", "a=1+2&b=%C3%BC"],
    ["an ArrayBuffer", `new Uint8Array([0, 255, 1]).buffer`, undefined, "\u0000\u00ff\u0001"],
    ["a view at an offset", `new Uint8Array([9, 0, 255, 9]).subarray(1, 3)`, undefined, "\u0000\u00ff"],
    ["a DataView", `new DataView(new Uint8Array([7, 8]).buffer)`, undefined, "\u0007\u0008"],
  ])("sends %s as the body, with the content type a browser would give it", async (_, body, contentType, sent) => {
    const result = await value(`
      const response = await fetch(${JSON.stringify(`${origin}/echo`)}, { method: "POST", body: ${body} });
      return response.json();
    `);
    expect(result.method).toBe("POST");
    expect(result.headers["content-type"]).toBe(contentType);
    expect(Buffer.from(result.body, "latin1").toString(contentType ? "utf8" : "latin1")).toBe(sent);
  });

  it.each([
    ["a record", `{ "X-One": "1", "x-two": " 2 " }`],
    ["pairs", `[["X-One", "1"], ["x-two", "2"]]`],
    ["Headers", `new Headers({ "X-One": "1", "x-two": "2" })`],
  ])("sends headers given as %s", async (_, headers) => {
    const result = await value(`return (await fetch(${JSON.stringify(`${origin}/echo`)}, { headers: ${headers} })).json();`);
    expect(result.headers).toMatchObject({ "x-one": "1", "x-two": "2" });
  });

  it("takes a URL object or a request-like object as its input", async () => {
    const result = await value(`
      const fromUrl = await (await fetch(new URL("/echo?u", ${JSON.stringify(origin)}))).json();
      const fromRequest = await (await fetch({ url: ${JSON.stringify(`${origin}/echo?r`)}, method: "PUT", headers: { "x-like": "yes" } }, { body: "b" })).json();
      return [fromUrl.url, fromRequest.url, fromRequest.method, fromRequest.headers["x-like"], fromRequest.body];
    `);
    expect(result).toEqual(["/echo?u", "/echo?r", "PUT", "yes", "b"]);
  });

  it("follows redirects and says so", async () => {
    const result = await value(`
      const response = await fetch(${JSON.stringify(`${origin}/redirect`)});
      return [response.redirected, response.url, (await response.json()).url];
    `);
    expect(result).toEqual([true, `${origin}/echo?redirected`, "/echo?redirected"]);
  });

  it("reads a body once in any form, and a clone separately", async () => {
    const result = await value(`
      const response = await fetch(${JSON.stringify(`${origin}/echo`)});
      const copy = response.clone();
      const text = await response.text();
      const again = await response.text().then(() => "read twice", (error) => [error instanceof TypeError, error.message]);
      const cloneAfterUse = (() => { try { response.clone(); return "cloned"; } catch (error) { return error instanceof TypeError; } })();
      const bytes = await copy.bytes();
      const buffer = await (await fetch(${JSON.stringify(`${origin}/echo`)})).arrayBuffer();
      return [JSON.parse(text).text, again, cloneAfterUse, bytes instanceof Uint8Array, new TextDecoder().decode(bytes) === text, buffer instanceof ArrayBuffer, buffer.byteLength === bytes.length];
    `);
    expect(result).toEqual(["é\u0000", [true, "Failed to execute 'text' on 'Response': body stream already read"], true, true, true, true, true]);
  });

  it("reads a body once for all its clones, and refuses a body past the budget with its message", async () => {
    const megabyte = 1024 * 1024;
    const budget = 4 * megabyte;
    const result = await value(
      `
      const response = await fetch(${JSON.stringify(`${origin}/bytes?size=${megabyte}`)});
      const clones = Array.from({ length: 20 }, () => response.clone());
      let total = 0;
      for (const clone of clones) total += (await clone.arrayBuffer()).byteLength;
      total += (await response.bytes()).length;
      const large = await fetch(${JSON.stringify(`${origin}/bytes?size=${budget + megabyte}`)});
      const refused = await large.arrayBuffer().then(() => "read", (error) => [error.name, error.message]);
      // What the refused body held is let go: a body within the budget reads again.
      const after = (await (await fetch(${JSON.stringify(`${origin}/bytes?size=${budget - megabyte}`)})).arrayBuffer()).byteLength;
      return [total, refused, after];
    `,
      { bodyBytesBudget: budget },
    );
    // 21 reads of 1 MB within a budget of 4: the clones share the one body's bytes.
    expect(result).toEqual([21 * megabyte, ["RangeError", bodyBudgetText(budget)], budget - megabyte]);
    await vi.waitFor(() => expect(closed).toContain(`?size=${budget + megabyte}`));
  });

  it("gives an empty body for a response that has none", async () => {
    const result = await value(`
      const response = await fetch(${JSON.stringify(`${origin}/empty`)});
      return [response.status, response.statusText, response.ok, await response.text()];
    `);
    expect(result).toEqual([204, "Nothing Here", true, ""]);
  });

  it.each([
    ["a GET with a body", `fetch(${JSON.stringify("http://127.0.0.1:1/")}, { body: "x" })`, () => fetch("http://127.0.0.1:1/", { body: "x" })],
    ["a refused connection", `fetch("http://127.0.0.1:1/")`, () => fetch("http://127.0.0.1:1/")],
    ["an invalid header name", `fetch("http://127.0.0.1:1/", { headers: { "bad name": "x" } })`, null],
  ])("rejects %s with a TypeError", async (_, code, oracle) => {
    const error = await failure(`await ${code}`);
    expect(error).toMatchObject({ type: "TypeError" });
    if (oracle) expect(error.message).toBe(await oracle().then(() => "resolved", (thrown: Error) => thrown.message));
  });

  it("rejects with the signal's reason when aborted in flight, and the request is dropped", async () => {
    const result = await value(`
      const controller = new AbortController();
      const pending = fetch(${JSON.stringify(`${origin}/hang?aborted`)}, { signal: controller.signal });
      setTimeout(() => controller.abort(), 20);
      const error = await pending.catch((error) => error);
      const custom = await fetch(${JSON.stringify(`${origin}/hang?never`)}, { signal: AbortSignal.abort("mine") }).catch((reason) => reason);
      return [error instanceof DOMException, error.name, custom];
    `);
    expect(result).toEqual([true, "AbortError", "mine"]);
    await vi.waitFor(() => expect(closed).toContain("?aborted"));
    expect(closed).not.toContain("?never");
  });

  it("rejects a body read with the signal's reason once aborted, and drops the connection", async () => {
    const result = await value(`
      const controller = new AbortController();
      const response = await fetch(${JSON.stringify(`${origin}/trickle`)}, { signal: controller.signal });
      const reading = response.text();
      setTimeout(() => controller.abort(new Error("stop")), 20);
      const error = await reading.catch((error) => error);
      return [response.status, error.message];
    `);
    expect(result).toEqual([200, "stop"]);
    await vi.waitFor(() => expect(closed).toContain("?trickle"));
  });

  it("refuses more requests in flight than the bound, and drops them all when disposed", async () => {
    const engine = await loadEngine();
    let reported: (text: string) => void = () => {};
    const outcome = new Promise<string>((resolve) => (reported = resolve));
    const bridge = tracked(createGlobalsBridge({ fireTimer: () => {} }));
    const realm = Realm.create(engine, source, { ...bridge.functions, report: (text) => void reported(String(text)) });
    realm.call(
      "run",
      `
      for (let i = 0; i < ${MAX_FETCHES_IN_FLIGHT}; i += 1) fetch(${JSON.stringify(`${origin}/hang?bound`)});
      return fetch(${JSON.stringify(`${origin}/hang?over`)}).then(() => "fetched", (error) => error.message);
    `,
    );
    expect(JSON.parse(await outcome)).toEqual({ value: `A script may have at most ${MAX_FETCHES_IN_FLIGHT} requests in flight` });
    await vi.waitFor(() => expect(hanging.size).toBeGreaterThanOrEqual(MAX_FETCHES_IN_FLIGHT));
    const before = closed.filter((search) => search === "?bound").length;
    await bridge.end(realm);
    await vi.waitFor(() => expect(closed.filter((search) => search === "?bound").length - before).toBe(MAX_FETCHES_IN_FLIGHT));
    expect(closed).not.toContain("?over");
  });
});

describe("Headers", () => {
  it("combines, sorts and keeps set-cookie values apart as fetch does", async () => {
    const build = (headers: Headers) => {
      headers.append("B", "2");
      headers.append("a", " 1\t");
      headers.append("b", "3");
      headers.append("Set-Cookie", "x=1");
      headers.append("set-cookie", "y=2");
      headers.set("c", "4");
      headers.delete("D");
      return [[...headers], headers.get("b"), headers.get("missing"), headers.has("SET-COOKIE"), headers.getSetCookie()];
    };
    const result = await value(`const build = ${build.toString()}; return build(new Headers({ d: "gone" }));`);
    expect(result).toEqual(build(new Headers({ d: "gone" })));
  });

  it.each([
    ["an invalid name", `new Headers().append("a b", "x")`],
    ["a value with a line break", `new Headers().append("a", "x\\ny")`],
    ["a value past ISO-8859-1", `new Headers().append("a", "€")`],
    ["reading an invalid name", `new Headers().get("a b")`],
    ["null as its init", `new Headers(null)`],
  ])("throws a TypeError for %s", async (_, code) => {
    expect(await failure(code)).toMatchObject({ type: "TypeError" });
  });
});
