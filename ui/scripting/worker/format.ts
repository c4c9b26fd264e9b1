/** The message form of a value: a text as it is, else its JSON text, else the default text form. */
export function messageText(value: unknown): string {
  if (typeof value === "string") return value;
  try {
    const json = JSON.stringify(value);
    return json === undefined ? "undefined" : json;
  } catch {
    return String(value);
  }
}

/** One console argument as text: a text as it is, else JSON indented by two spaces. */
export function consoleText(value: unknown): string {
  if (typeof value === "string") return value;
  try {
    return JSON.stringify(value, null, 2) ?? "";
  } catch {
    return String(value);
  }
}

export function jsonText(value: unknown): string | undefined {
  return JSON.stringify(value);
}
