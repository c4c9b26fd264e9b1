// AbortController and AbortSignal, kept entirely inside the realm: a signal
// is state and listeners; fetch hooks its own steps in with `onAbort`.
import { DOMException } from "./domException";
import { brand, illegalInvocation } from "./marshal";
import type { Timers } from "./timers";

type Listener = { type: string; callback: unknown; capture: boolean; once: boolean; removed: boolean };
type SignalState = {
  aborted: boolean;
  reason: unknown;
  listeners: Listener[];
  handler: unknown;
  handlerEntry: Listener | null;
  algorithms: Set<() => void>;
};

const CONSTRUCTING = Symbol("constructing");

function captureOf(options: unknown): boolean {
  if (typeof options === "boolean") return options;
  if (options !== null && typeof options === "object") return Boolean((options as { capture?: unknown }).capture);
  return false;
}

export function createAbort(timers: Timers) {
  const signals = new WeakMap<object, SignalState>();
  const controllers = new WeakMap<object, object>();
  const state = (self: unknown): SignalState => signals.get(self as object) ?? illegalInvocation();

  function dispatch(signal: object, entry: SignalState) {
    let stopped = false;
    const event = {
      type: "abort",
      target: signal,
      currentTarget: signal,
      srcElement: signal,
      eventPhase: 2,
      bubbles: false,
      cancelable: false,
      composed: false,
      defaultPrevented: false,
      isTrusted: true,
      preventDefault() {},
      stopPropagation() {},
      stopImmediatePropagation() {
        stopped = true;
      },
    };
    for (const listener of entry.listeners.slice()) {
      if (stopped) break;
      if (listener.removed || listener.type !== "abort") continue;
      if (listener.once) remove(entry, listener);
      try {
        const callback = listener.callback;
        const handleEvent = (callback as { handleEvent?: unknown }).handleEvent;
        if (typeof callback === "function") callback.call(signal, event);
        else if (typeof handleEvent === "function") handleEvent.call(callback, event);
        else throw new TypeError("The listener has no handleEvent method");
      } catch {
        // A listener's failure is reported, never thrown at the one who aborted.
      }
    }
  }

  function remove(entry: SignalState, listener: Listener) {
    listener.removed = true;
    entry.listeners = entry.listeners.filter((item) => item !== listener);
  }

  function signalAbort(signal: object, reason: unknown) {
    const entry = state(signal);
    if (entry.aborted) return;
    entry.aborted = true;
    entry.reason = reason === undefined ? new DOMException("signal is aborted without reason", "AbortError") : reason;
    const algorithms = [...entry.algorithms];
    entry.algorithms.clear();
    for (const run of algorithms) run();
    dispatch(signal, entry);
  }

  class AbortSignal {
    constructor(token?: unknown) {
      if (token !== CONSTRUCTING) throw new TypeError("Illegal constructor");
      signals.set(this, { aborted: false, reason: undefined, listeners: [], handler: null, handlerEntry: null, algorithms: new Set() });
    }

    static abort(reason?: unknown): AbortSignal {
      const signal = new AbortSignal(CONSTRUCTING);
      signalAbort(signal, reason);
      return signal;
    }

    static timeout(milliseconds: unknown): AbortSignal {
      const delay = Math.trunc(Number(milliseconds));
      if (!Number.isFinite(delay) || delay < 0 || delay > Number.MAX_SAFE_INTEGER) {
        throw new TypeError("Failed to execute 'timeout' on 'AbortSignal': Value is outside the 'unsigned long long' value range.");
      }
      const signal = new AbortSignal(CONSTRUCTING);
      timers.schedule(delay, () => signalAbort(signal, new DOMException("signal timed out", "TimeoutError")));
      return signal;
    }

    get aborted(): boolean {
      return state(this).aborted;
    }

    get reason(): unknown {
      return state(this).reason;
    }

    throwIfAborted(): void {
      const entry = state(this);
      if (entry.aborted) throw entry.reason;
    }

    get onabort(): unknown {
      return state(this).handler;
    }

    set onabort(value: unknown) {
      const entry = state(this);
      const handler = typeof value === "function" || (value !== null && typeof value === "object") ? value : null;
      entry.handler = handler;
      if (handler === null) {
        if (entry.handlerEntry) remove(entry, entry.handlerEntry);
        entry.handlerEntry = null;
      } else if (!entry.handlerEntry) {
        // The handler keeps its place among the listeners from when it was first set.
        const self = this;
        const listener: Listener = {
          type: "abort",
          callback: (event: unknown) => {
            const current = entry.handler;
            if (typeof current === "function") current.call(self, event);
          },
          capture: false,
          once: false,
          removed: false,
        };
        entry.handlerEntry = listener;
        entry.listeners.push(listener);
      }
    }

    addEventListener(type: unknown, callback: unknown, options?: unknown): void {
      const entry = state(this);
      if (callback === null || callback === undefined) return;
      if (typeof callback !== "function" && typeof callback !== "object") {
        throw new TypeError("Failed to execute 'addEventListener' on 'EventTarget': parameter 2 is not of type 'Object'.");
      }
      const name = String(type);
      const capture = captureOf(options);
      if (entry.listeners.some((item) => item !== entry.handlerEntry && item.type === name && item.callback === callback && item.capture === capture)) return;
      const once = options !== null && typeof options === "object" && Boolean((options as { once?: unknown }).once);
      entry.listeners.push({ type: name, callback, capture, once, removed: false });
    }

    removeEventListener(type: unknown, callback: unknown, options?: unknown): void {
      const entry = state(this);
      const name = String(type);
      const capture = captureOf(options);
      const found = entry.listeners.find((item) => item !== entry.handlerEntry && item.type === name && item.callback === callback && item.capture === capture);
      if (found) remove(entry, found);
    }
  }
  brand(AbortSignal, "AbortSignal");

  class AbortController {
    constructor() {
      controllers.set(this, new AbortSignal(CONSTRUCTING));
    }

    get signal(): AbortSignal {
      return (controllers.get(this) ?? illegalInvocation()) as AbortSignal;
    }

    abort(reason?: unknown): void {
      signalAbort(controllers.get(this) ?? illegalInvocation(), reason);
    }
  }
  brand(AbortController, "AbortController");

  return {
    AbortSignal,
    AbortController,
    isSignal: (value: unknown) => signals.has(value as object),
    /** Runs `run` once when the signal aborts; the returned function unhooks it. */
    onAbort(signal: object, run: () => void): () => void {
      const entry = state(signal);
      entry.algorithms.add(run);
      return () => entry.algorithms.delete(run);
    },
  };
}
