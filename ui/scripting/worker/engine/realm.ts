import type { QuickJSContext, QuickJSDeferredPromise, QuickJSHandle, QuickJSRuntime, QuickJSWASMModule } from "quickjs-emscripten-core";

/**
 * What crosses between the worker and a realm: primitives and byte buffers.
 * Records travel as JSON text, so no object of one side is ever reachable
 * from the other. The engine copies strings as C strings (cut at the first
 * NUL, lone surrogates lost), so any text that may hold those crosses as
 * JSON text too, which escapes both.
 */
export type HostValue = string | number | boolean | null | undefined | ArrayBuffer;
export type HostFunction = (...args: HostValue[]) => HostValue | void | Promise<HostValue>;
export type HostFunctions = Record<string, HostFunction>;

export interface RealmLimits {
  /** The realm's whole heap; an allocation past it throws "out of memory" inside the realm. */
  memoryBytes: number;
  /** How deep the realm's own stack may grow before it throws instead of overflowing the worker's. */
  stackBytes: number;
}

/**
 * The engine's frames sit on the worker's own stack too (two to three times
 * the realm's figure), so the realm's stack stays well inside a worker
 * thread's: about 680 nested calls of a plain function.
 */
export const DEFAULT_REALM_LIMITS: RealmLimits = { memoryBytes: 256 * 1024 * 1024, stackBytes: 128 * 1024 };

/** Thrown out of a call when the realm's deadline passed while it ran. */
export class RealmInterrupted extends Error {
  constructor() {
    super("interrupted");
    this.name = "RealmInterrupted";
  }
}

function errorParts(error: unknown): { name: string; message: string } {
  if (error instanceof Error) return { name: error.name || "Error", message: error.message };
  if (error !== null && typeof error === "object" && typeof (error as { message?: unknown }).message === "string") {
    return { name: String((error as { name?: unknown }).name ?? "Error"), message: (error as { message: string }).message };
  }
  return { name: "Error", message: String(error) };
}

/**
 * One JavaScript realm of its own inside the QuickJS engine: its own heap,
 * intrinsics and global object, bounded in memory and stack, and stopped by
 * an interrupt when its deadline passes. Nothing of the worker is reachable
 * from inside but the host functions it was made with.
 */
export class Realm {
  private deadline = Number.POSITIVE_INFINITY;
  private interrupted = false;
  private disposed = false;
  private readonly exports: QuickJSHandle;
  // Promises handed into the realm and not yet settled: their handles must go before the realm does.
  private readonly pending = new Set<QuickJSDeferredPromise>();

  private constructor(
    private readonly runtime: QuickJSRuntime,
    private readonly vm: QuickJSContext,
    source: string,
    functions: HostFunctions,
  ) {
    runtime.setInterruptHandler(() => {
      if (performance.now() > this.deadline) this.interrupted = true;
      return this.interrupted;
    });
    const host = vm.newObject();
    for (const [name, fn] of Object.entries(functions)) {
      const handle = vm.newFunction(name, (...args) => this.callHost(fn, args));
      vm.setProp(host, name, handle);
      handle.dispose();
    }
    vm.setProp(vm.global, "__host", host);
    host.dispose();
    const evaluated = vm.evalCode(source, "realm.js");
    if (evaluated.error) {
      const failure = vm.dump(evaluated.error) as { message?: string };
      evaluated.error.dispose();
      throw new Error(`The script realm did not start: ${failure?.message ?? "unknown failure"}`);
    }
    evaluated.value.dispose();
    // The realm's source leaves its entry points on the global object; they
    // are taken off it so that no script can call them.
    this.exports = vm.getProp(vm.global, "__realm");
    const removed = vm.evalCode("delete globalThis.__realm");
    removed.dispose();
    if (vm.typeof(this.exports) !== "object") {
      this.exports.dispose();
      throw new Error("The script realm did not start: it has no entry points");
    }
  }

  static create(engine: QuickJSWASMModule, source: string, functions: HostFunctions, limits: RealmLimits = DEFAULT_REALM_LIMITS): Realm {
    const runtime = engine.newRuntime();
    runtime.setMemoryLimit(limits.memoryBytes);
    runtime.setMaxStackSize(limits.stackBytes);
    let vm: QuickJSContext | undefined;
    try {
      vm = runtime.newContext();
      return new Realm(runtime, vm, source, functions);
    } catch (error) {
      vm?.dispose();
      runtime.dispose();
      throw error;
    }
  }

  get alive(): boolean {
    return !this.disposed;
  }

  /**
   * Whether code in the realm was interrupted. The interrupt cannot be caught
   * by a script, but an async function turns it into a rejection, so a realm
   * may still report after it; such a report comes too late to count.
   */
  get wasInterrupted(): boolean {
    return this.interrupted;
  }

  /** From now on, code running in the realm is interrupted once `at` (a `performance.now()` time) has passed. */
  setDeadline(at: number): void {
    this.deadline = at;
  }

  /**
   * Calls one of the realm's entry points with these values and runs the jobs
   * it queued. Throws `RealmInterrupted` when the realm's deadline passed
   * while it ran; a value thrown inside the realm comes back as an Error.
   */
  call(entry: string, ...args: HostValue[]): HostValue {
    if (this.disposed) throw new Error("The script realm has ended");
    const vm = this.vm;
    const fn = vm.getProp(this.exports, entry);
    const handles = args.map((arg) => this.toHandle(arg));
    try {
      const result = vm.callFunction(fn, vm.undefined, ...handles);
      if (result.error) throw this.takeError(result.error);
      const value = this.fromHandle(result.value);
      result.value.dispose();
      this.runJobs();
      return value;
    } finally {
      fn.dispose();
      for (const handle of handles) if (handle.alive && !this.isStatic(handle)) handle.dispose();
    }
  }

  /** Runs the promise jobs waiting in the realm, as the engine's microtask checkpoint. */
  runJobs(): void {
    if (this.disposed) return;
    const outcome = this.runtime.executePendingJobs();
    if (outcome.error) {
      const error = this.takeError(outcome.error);
      if (error instanceof RealmInterrupted) throw error;
      // A job's own failure rejects its promise inside the realm; nothing to carry out here.
    }
  }

  dispose(): void {
    if (this.disposed) return;
    this.disposed = true;
    for (const deferred of this.pending) if (deferred.alive) deferred.dispose();
    this.pending.clear();
    this.exports.dispose();
    this.vm.dispose();
    this.runtime.dispose();
  }

  private isStatic(handle: QuickJSHandle): boolean {
    const vm = this.vm;
    return handle === vm.undefined || handle === vm.null || handle === vm.true || handle === vm.false;
  }

  private takeError(handle: QuickJSHandle): Error {
    const dumped = this.vm.dump(handle) as { name?: unknown; message?: unknown; stack?: unknown } | unknown;
    handle.dispose();
    if (this.interrupted) {
      const record = dumped as { name?: unknown; message?: unknown };
      if (record && record.name === "InternalError" && record.message === "interrupted") return new RealmInterrupted();
    }
    const record = (dumped ?? {}) as { name?: unknown; message?: unknown; stack?: unknown };
    const error = new Error(typeof record.message === "string" ? record.message : String(dumped));
    if (typeof record.name === "string") error.name = record.name;
    if (typeof record.stack === "string") error.stack = record.stack;
    return error;
  }

  private callHost(fn: HostFunction, args: QuickJSHandle[]) {
    try {
      const value = fn(...args.map((arg) => this.fromHandle(arg)));
      if (value instanceof Promise) return this.toPromise(value);
      return this.toHandle(value as HostValue);
    } catch (error) {
      return { error: this.newError(error) };
    }
  }

  private newError(error: unknown): QuickJSHandle {
    const { name, message } = errorParts(error);
    const handle = this.vm.newError(message);
    if (name !== "Error") this.vm.setProp(handle, "name", this.vm.newString(name));
    return handle;
  }

  private toPromise(value: Promise<HostValue>): QuickJSHandle {
    const deferred = this.vm.newPromise();
    this.pending.add(deferred);
    const settle = (outcome: { value: HostValue } | { error: unknown }) => {
      this.pending.delete(deferred);
      if (this.disposed || !deferred.alive) return;
      if ("value" in outcome) {
        const handle = this.toHandle(outcome.value);
        deferred.resolve(handle);
        if (!this.isStatic(handle)) handle.dispose();
      } else {
        const handle = this.newError(outcome.error);
        deferred.reject(handle);
        handle.dispose();
      }
      deferred.dispose();
      this.onSettled();
    };
    value.then(
      (resolved) => settle({ value: resolved }),
      (error: unknown) => settle({ error }),
    );
    return deferred.handle;
  }

  /** Called after a host promise settled inside the realm; the owner runs the jobs it unblocked. */
  onSettled: () => void = () => this.runJobs();

  private toHandle(value: HostValue): QuickJSHandle {
    const vm = this.vm;
    switch (typeof value) {
      case "string":
        return vm.newString(value);
      case "number":
        return vm.newNumber(value);
      case "boolean":
        return value ? vm.true : vm.false;
      case "undefined":
        return vm.undefined;
      default:
        if (value === null) return vm.null;
        return vm.newArrayBuffer(value);
    }
  }

  private fromHandle(handle: QuickJSHandle): HostValue {
    const vm = this.vm;
    switch (vm.typeof(handle)) {
      case "string":
        return vm.getString(handle);
      case "number":
        return vm.getNumber(handle);
      case "boolean":
        return vm.dump(handle) as boolean;
      case "undefined":
        return undefined;
      case "object": {
        // Only byte buffers cross as objects; null and anything else read as null.
        try {
          const bytes = vm.getArrayBuffer(handle);
          const copy = bytes.value.slice().buffer;
          bytes.dispose();
          return copy;
        } catch {
          return null;
        }
      }
      default:
        return undefined;
    }
  }
}
