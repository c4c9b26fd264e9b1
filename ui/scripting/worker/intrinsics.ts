// The realm's own functions, taken when the realm's code is loaded, before
// any script runs. A script may replace JSON, Promise.prototype.then or
// Array.prototype.filter in its realm, or add members such as toJSON to
// Object.prototype; what reports its execution uses only these, so what the
// script did arrives whatever else it changed.
const { stringify, parse } = JSON;
const { keys, create, getPrototypeOf, setPrototypeOf } = Object;
const { isArray } = Array;
const { apply } = Reflect;
const ObjectPrototype = Object.prototype;
const ArrayPrototype = Array.prototype;
const arrayPush = Array.prototype.push;

/** Appends to one of our own lists without reaching for the list's push, which a script may have replaced. */
export function append<T>(list: T[], item: T): void {
  apply(arrayPush, list, [item]);
}

/** An object's own enumerable names, as Object.keys gave them when the realm started. */
export const ownNames = (value: object): string[] => keys(value);

/** JSON text as the realm's JSON.parse reads it when the realm starts. */
export const parseText = (text: string): unknown => parse(text);

type Frame = { source: unknown; target: Record<string, unknown> | unknown[]; names: string[] | null; next: number };

const isPlainData = (value: object) => {
  const prototype = getPrototypeOf(value);
  return prototype === ObjectPrototype || prototype === ArrayPrototype || prototype === null;
};

/**
 * A copy made of plain objects and arrays with no prototype, in the form
 * JSON writes (members whose value is a function or undefined left out,
 * array elements of that kind as null), so writing it reaches no toJSON and
 * no accessor a script put on a prototype. An object of some other kind (a
 * Date, a class's instance) is the script's own: it is written as JSON
 * writes it, then copied. A cycle fails as JSON.stringify fails on one.
 */
function detached(value: unknown): unknown {
  const shallow = (item: unknown): { value: unknown; frame: Frame | null } => {
    if (item === null || typeof item !== "object") return { value: typeof item === "function" || item === undefined || typeof item === "symbol" ? undefined : item, frame: null };
    const data = isPlainData(item) ? item : parse(stringify(item));
    if (data === null || typeof data !== "object") return { value: data, frame: null };
    if (isArray(data)) {
      const target: unknown[] = [];
      setPrototypeOf(target, null);
      return { value: target, frame: { source: data, target, names: null, next: 0 } };
    }
    const target = create(null) as Record<string, unknown>;
    return { value: target, frame: { source: data, target, names: keys(data), next: 0 } };
  };
  const root = shallow(value);
  const stack: Frame[] = [];
  setPrototypeOf(stack, null);
  if (root.frame) stack[0] = root.frame;
  while (stack.length > 0) {
    const frame = stack[stack.length - 1]!;
    const source = frame.source as Record<string, unknown> & unknown[];
    const length = frame.names ? frame.names.length : source.length;
    if (frame.next >= length) {
      stack.length -= 1;
      continue;
    }
    const index = frame.next;
    frame.next += 1;
    const name = frame.names ? frame.names[index]! : "";
    const child = shallow(frame.names ? source[name] : source[index]);
    if (child.frame) {
      for (let depth = 0; depth < stack.length; depth += 1) {
        if (stack[depth]!.source === child.frame.source) throw new TypeError("Converting circular structure to JSON");
      }
    }
    if (frame.names) {
      if (child.value !== undefined) (frame.target as Record<string, unknown>)[name] = child.value;
    } else {
      (frame.target as unknown[])[index] = child.value === undefined ? null : child.value;
    }
    if (child.frame) stack[stack.length] = child.frame;
  }
  return root.value;
}

/** The JSON text of a record the realm reports, written with the realm's intrinsics alone. */
export function resultText(value: unknown): string {
  return stringify(detached(value));
}
