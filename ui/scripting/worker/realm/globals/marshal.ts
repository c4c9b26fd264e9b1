// Calls into the worker. Strings cross as JSON text: the engine boundary cuts
// a raw string at its first NUL and mangles lone surrogates. Errors thrown by
// the worker arrive as plain Errors carrying a name; they are rebuilt here as
// the realm's own classes so that `instanceof TypeError` holds in scripts.
import type { RealmHost, RealmValue } from "../realmHost";
import { DOMException } from "./domException";

const NATIVE_ERRORS: Record<string, new (message: string) => Error> = {
  TypeError,
  RangeError,
  SyntaxError,
  ReferenceError,
  EvalError,
  URIError,
};

/** The worker marks DOMExceptions with this prefix on the error's name. */
const DOM_EXCEPTION_PREFIX = "DOMException.";

export function fromHostError(error: unknown): unknown {
  if (!(error instanceof Error)) return error;
  const { name, message } = error;
  if (name.startsWith(DOM_EXCEPTION_PREFIX)) return new DOMException(message, name.slice(DOM_EXCEPTION_PREFIX.length));
  const Native = NATIVE_ERRORS[name];
  return Native ? new Native(message) : error;
}

export function callHost(host: RealmHost, name: string, ...args: RealmValue[]): unknown {
  try {
    return host[name](...args);
  } catch (error) {
    throw fromHostError(error);
  }
}

export function callHostAsync(host: RealmHost, name: string, ...args: RealmValue[]): Promise<unknown> {
  try {
    return Promise.resolve(host[name](...args)).catch((error: unknown) => {
      throw fromHostError(error);
    });
  } catch (error) {
    return Promise.reject(fromHostError(error));
  }
}

export const toText = (value: unknown): string => JSON.stringify(value);
export const fromText = (text: unknown): any => JSON.parse(String(text));

const typedArrayTag = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(Uint8Array.prototype), Symbol.toStringTag)!.get!;

/** The typed array's kind ("Uint8Array", ...), or undefined for anything else. */
export function typedArrayKind(value: unknown): string | undefined {
  return typedArrayTag.call(value) as string | undefined;
}

export function isBufferSource(value: unknown): value is ArrayBuffer | ArrayBufferView {
  return value instanceof ArrayBuffer || ArrayBuffer.isView(value);
}

/** A copy of a buffer source's bytes, as the lone ArrayBuffer that can cross to the worker. */
export function copyBytes(value: ArrayBuffer | ArrayBufferView): ArrayBuffer {
  if (value instanceof ArrayBuffer) return value.slice(0);
  return (value.buffer as ArrayBuffer).slice(value.byteOffset, value.byteOffset + value.byteLength);
}

/** Converts to a USVString: lone surrogates become U+FFFD, as WebIDL does. */
export function usv(value: unknown): string {
  return (String(value) as string & { toWellFormed(): string }).toWellFormed();
}

export function requireArgs(count: number, needed: number, what: string): void {
  if (count < needed) {
    throw new TypeError(`Failed to execute ${what}: ${needed} argument${needed === 1 ? "" : "s"} required, but only ${count} present.`);
  }
}

export function illegalInvocation(): never {
  throw new TypeError("Illegal invocation");
}

/** Puts a global on the realm as the built-ins are: writable, configurable, not enumerable. */
export function defineGlobal(target: object, name: string, value: unknown): void {
  if (typeof value === "function" && value.name !== name) {
    Object.defineProperty(value, "name", { value: name, configurable: true });
  }
  Object.defineProperty(target, name, { value, writable: true, configurable: true, enumerable: false });
}

/** Gives a class its interface's name and tag, which bundling would otherwise mangle. */
export function brand(cls: Function, name: string): void {
  Object.defineProperty(cls, "name", { value: name, configurable: true });
  Object.defineProperty(cls.prototype, Symbol.toStringTag, { value: name, configurable: true });
}

const IteratorPrototype = Object.getPrototypeOf(Object.getPrototypeOf([][Symbol.iterator]()));

/** An iterator in the style of the platform's: `next` reads the current state each step. */
export function makeIterator<T>(tag: string, step: (index: number) => { value: T } | undefined): IterableIterator<T> {
  let index = 0;
  let done = false;
  const iterator = Object.create(IteratorPrototype);
  Object.defineProperty(iterator, "next", {
    value: () => {
      if (!done) {
        const item = step(index);
        if (item) {
          index += 1;
          return { value: item.value, done: false };
        }
        done = true;
      }
      return { value: undefined, done: true };
    },
    writable: true,
    configurable: true,
  });
  Object.defineProperty(iterator, Symbol.toStringTag, { value: tag, configurable: true });
  return iterator;
}
