// Maps made for scripts: no prototype, so "__proto__" and "constructor" are plain names.
export const blank = (): Record<string, unknown> => Object.create(null) as Record<string, unknown>;
export const copy = <T>(map: Record<string, T>): Record<string, T> => Object.assign(blank(), map) as Record<string, T>;
export const has = (map: object, key: string) => Object.prototype.hasOwnProperty.call(map, key);
