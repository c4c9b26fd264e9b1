// Inside a script realm: the functions the worker handed over. The realm's
// entry takes them off the global object before any script runs, so only our
// own code inside the realm can call them.
export type RealmValue = string | number | boolean | null | undefined | ArrayBuffer;
export type RealmHostFunction = (...args: RealmValue[]) => any;
export type RealmHost = Record<string, RealmHostFunction>;

export function takeHost(): RealmHost {
  const scope = globalThis as unknown as { __host?: RealmHost };
  const host = scope.__host;
  delete scope.__host;
  if (!host) throw new Error("The script realm was started without its host");
  return host;
}
