// @vitest-environment node
import { describe, expect, it } from "vitest";
import { loadEngine } from "./loadEngine";
import { Realm, RealmInterrupted, type HostFunctions } from "./realm";

// A realm source small enough to read: it keeps the host to itself and
// offers a few entry points over it.
const SOURCE = `
const host = globalThis.__host;
delete globalThis.__host;
globalThis.__realm = {
  evaluate: (code) => String((0, eval)(code)),
  roundTrip: (value) => host.echo(value),
  byteLength: (text) => host.encode(text).byteLength,
  awaitHost: (text) => { host.later(text).then((value) => host.record("ok:" + value), (error) => host.record(error.name + ":" + error.message)); },
  throwing: () => { try { host.boom(); } catch (error) { return error.name + ":" + error.message; } },
};
`;

async function realmWith(functions: HostFunctions = {}, limits?: Parameters<typeof Realm.create>[3]) {
  const engine = await loadEngine();
  const recorded: unknown[] = [];
  const realm = Realm.create(
    engine,
    SOURCE,
    {
      echo: (value) => value,
      encode: (text) => new TextEncoder().encode(String(text)).buffer as ArrayBuffer,
      record: (value) => void recorded.push(value),
      boom: () => {
        throw new RangeError("too far");
      },
      ...functions,
    },
    limits,
  );
  return { realm, recorded };
}

describe("a script realm", () => {
  it.each([
    { value: "text é ✓", expected: "text é ✓" },
    { value: 4.5, expected: 4.5 },
    { value: true, expected: true },
    { value: null, expected: null },
    { value: undefined, expected: undefined },
  ])("carries $value to the host and back", async ({ value, expected }) => {
    const { realm } = await realmWith();
    expect(realm.call("roundTrip", value)).toEqual(expected);
    realm.dispose();
  });

  it("copies byte buffers across in both directions", async () => {
    const { realm } = await realmWith();
    expect(realm.call("byteLength", "héllo")).toBe(6);
    const back = realm.call("roundTrip", new Uint8Array([1, 2, 255]).buffer);
    expect([...new Uint8Array(back as ArrayBuffer)]).toEqual([1, 2, 255]);
    realm.dispose();
  });

  it("hands its host and entry points to nobody: a script sees neither on the global object", async () => {
    const { realm } = await realmWith();
    expect(realm.call("evaluate", "typeof __host + typeof __realm + typeof self + typeof postMessage")).toBe("undefinedundefinedundefinedundefined");
    realm.dispose();
  });

  it("turns a host failure into an error of the same name and message inside the realm", async () => {
    const { realm } = await realmWith();
    expect(realm.call("throwing")).toBe("RangeError:too far");
    realm.dispose();
  });

  it.each([
    { case: "resolves", settle: (resolve: (v: string) => void) => resolve("done"), expected: "ok:done" },
    { case: "rejects", settle: (_: unknown, reject: (e: Error) => void) => reject(new TypeError("no")), expected: "TypeError:no" },
  ])("settles a host promise inside the realm when it $case", async ({ settle, expected }) => {
    let settleNow!: () => void;
    const { realm, recorded } = await realmWith({
      later: () => new Promise((resolve, reject) => (settleNow = () => settle(resolve as (v: string) => void, reject))),
    });
    realm.call("awaitHost", "x");
    expect(recorded).toEqual([]);
    settleNow();
    await Promise.resolve();
    await Promise.resolve();
    expect(recorded).toEqual([expected]);
    realm.dispose();
  });

  it("ends while a host promise is still pending, and the engine goes on making realms", async () => {
    const { realm } = await realmWith({ later: () => new Promise(() => undefined) });
    realm.call("awaitHost", "x");
    realm.dispose();
    const next = await realmWith();
    expect(next.realm.call("roundTrip", "still here")).toBe("still here");
    next.realm.dispose();
  });

  it("interrupts code that never yields once its deadline has passed, and stays usable for nothing else", async () => {
    const { realm } = await realmWith();
    realm.setDeadline(performance.now() + 50);
    expect(() => realm.call("evaluate", "while (true) {}")).toThrow(RealmInterrupted);
    realm.dispose();
    expect(() => realm.call("evaluate", "1")).toThrow("The script realm has ended");
  });

  it("refuses an allocation past its memory limit with an error inside the realm", async () => {
    const { realm } = await realmWith({}, { memoryBytes: 32 * 1024 * 1024, stackBytes: 256 * 1024 });
    expect(realm.call("evaluate", "try { new Uint8Array(2 ** 30); 'allocated' } catch (error) { error.name + ': ' + error.message }")).toMatch(
      /^(RangeError|InternalError): /,
    );
    realm.dispose();
  });

  it("refuses runaway recursion with an error instead of overflowing the worker", async () => {
    const { realm } = await realmWith();
    expect(realm.call("evaluate", "const deep = (n) => deep(n + 1) + 1; try { deep(0) } catch (error) { error.name }")).toBe("InternalError");
    realm.dispose();
  });

  it("keeps two realms apart: a change to one realm's built-ins is not seen in the other", async () => {
    const first = await realmWith();
    const second = await realmWith();
    first.realm.call("evaluate", "Object.prototype.polluted = 1; JSON.stringify = () => 'forged'");
    expect(second.realm.call("evaluate", "String(({}).polluted) + JSON.stringify({ a: 1 })")).toBe('undefined{"a":1}');
    first.realm.dispose();
    second.realm.dispose();
  });
});
