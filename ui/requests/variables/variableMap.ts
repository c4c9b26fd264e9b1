/**
 * Sets one name of a plain-object map. Defining the property (rather than
 * assigning it) keeps a variable called "__proto__" as an ordinary entry.
 */
export function setVariable<T>(map: Record<string, T>, name: string, value: T): void {
  Object.defineProperty(map, name, { value, enumerable: true, writable: true, configurable: true });
}
