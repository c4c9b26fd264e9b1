// setTimeout and clearTimeout. The worker runs the clock; when a timer is due
// it calls back in with the id, and the callback runs here.
import type { RealmHost } from "../realmHost";
import { callHost } from "./marshal";

export type Timers = ReturnType<typeof createTimers>;

export function createTimers(host: RealmHost, global: object) {
  const scripted = new Map<number, () => void>();
  // Our own timers (AbortSignal.timeout) are apart: clearTimeout must not reach them.
  const internal = new Map<number, () => void>();

  const start = (delay: number) => callHost(host, "g_timer_start", delay) as number;

  function setTimeout(handler: unknown, timeout: unknown = 0, ...args: unknown[]): number {
    if (typeof handler !== "function") throw new TypeError("setTimeout needs a function");
    // A long, as WebIDL converts it: NaN and Infinity are 0, large values wrap.
    let delay = Number(timeout) | 0;
    if (delay < 0) delay = 0;
    const id = start(delay);
    scripted.set(id, () => Reflect.apply(handler, global, args));
    return id;
  }

  function clearTimeout(id: unknown = undefined): void {
    const key = Number(id);
    if (scripted.delete(key)) callHost(host, "g_timer_clear", key);
  }

  function schedule(delay: number, run: () => void): void {
    internal.set(start(delay), run);
  }

  function fireTimer(id: number): void {
    const run = scripted.get(id) ?? internal.get(id);
    if (!run) return;
    scripted.delete(id);
    internal.delete(id);
    try {
      run();
    } catch {
      // Uncaught in a browser too; nothing waits for it.
    }
  }

  return { setTimeout, clearTimeout, schedule, fireTimer };
}
