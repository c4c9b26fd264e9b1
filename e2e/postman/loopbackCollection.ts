// A real collection pointed at a loopback server, the same way for every
// file: each request's scheme and host become the server's origin, and every
// variable the file uses but does not define gets a value, so that newman and
// this program send the same requests to 127.0.0.1 and nowhere else.

type Json = Record<string, unknown>;

export interface GlobalVariable {
  key: string;
  value: string;
}

export interface LoopbackCollection {
  /** The collection, with the variables it used but left undefined added to its own. */
  document: Json;
  /** Those added variables. */
  added: GlobalVariable[];
  /** Requests left out because their address could not be pointed at the server. */
  dropped: string[];
}

const isObject = (value: unknown): value is Json => typeof value === "object" && value !== null && !Array.isArray(value);
const REFERENCE = /\{\{([^{}]+?)\}\}/g;
const SCHEME_AND_AUTHORITY = /^(\s*)[A-Za-z][\w+.-]*:\/\/[^/?#\s]*/;
// "api.example.com/x" and "localhost:3000/x": a host without a scheme.
const BARE_HOST = /^(\s*)(?:localhost|[^/?#\s{}:]+\.[^/?#\s{}]+|[^/?#\s{}]+:\d+)(?=[/?#]|$)/;

// Dynamic variables fixed, so both runs send the same text for them.
const FIXED_DYNAMIC: Record<string, string> = { $guid: "3c7a1a56-5b0e-4e8e-9a3a-2f1d2c3b4a5f", $randomUUID: "3c7a1a56-5b0e-4e8e-9a3a-2f1d2c3b4a5f", $timestamp: "1700000000", $isoTimestamp: "2023-11-14T22:13:20.000Z", $randomInt: "42" };

export function pointUrlAt(text: string, origin: string): string {
  if (SCHEME_AND_AUTHORITY.test(text)) return text.replace(SCHEME_AND_AUTHORITY, `$1${origin}`);
  if (text.trimStart().startsWith("{{")) return text;
  return text.replace(BARE_HOST, `$1${origin}`);
}

function scriptTexts(events: unknown): Array<{ script: Json; exec: string[] | string }> {
  if (!Array.isArray(events)) return [];
  return events.filter((event) => isObject(event) && isObject(event.script)).map((event) => ({ script: (event as Json).script as Json, exec: ((event as Json).script as Json).exec as string[] | string }));
}

function pointScriptsAt(holder: Json, origin: string) {
  for (const { script, exec } of scriptTexts(holder.event)) {
    const rewrite = (line: unknown) => (typeof line === "string" ? line.replace(/\bhttps?:\/\/[^/\s"'`?#\\]+/g, origin) : line);
    script.exec = Array.isArray(exec) ? exec.map(rewrite) : rewrite(exec);
  }
}

function pointUrlObjectAt(url: Json, origin: string, port: string) {
  if (typeof url.raw === "string") url.raw = pointUrlAt(url.raw, origin);
  const host = Array.isArray(url.host) ? url.host.join(".") : typeof url.host === "string" ? url.host : "";
  if (host !== "" && !host.includes("{{")) {
    url.host = ["127", "0", "0", "1"];
    url.port = port;
  }
  // All traffic here is plain HTTP to the loopback server.
  if (url.protocol !== undefined) url.protocol = "http";
}

/** Where a request's URL text starts: a literal origin, or the variable it begins with. */
function startOf(url: unknown): { origin?: string; variable?: string } {
  const raw = typeof url === "string" ? url : isObject(url) ? (typeof url.raw === "string" ? url.raw : Array.isArray(url.host) ? url.host.join(".") : String(url.host ?? "")) : "";
  const variable = /^\s*\{\{([^{}]+?)\}\}/.exec(raw);
  if (variable) return { variable: variable[1].trim() };
  return { origin: raw };
}

export function toLoopback(original: unknown, origin: string, name: string): LoopbackCollection {
  const document = structuredClone(original) as Json;
  const port = new URL(origin).port;
  document.info = { ...(isObject(document.info) ? document.info : {}), name };
  const defined = new Map<string, Json>();
  for (const variable of Array.isArray(document.variable) ? document.variable : []) {
    const key = isObject(variable) ? String(variable.key ?? variable.id ?? "") : "";
    if (key !== "") defined.set(key, variable as Json);
  }
  const text = JSON.stringify(document);
  const urlStarts = new Set([...text.matchAll(/"(?:raw|url)":\s*"\s*\{\{([^{}]+?)\}\}/g)].map((match) => match[1].trim()));
  const hostNames = new Set([...text.matchAll(/:\/\/\{\{([^{}]+?)\}\}/g)].map((match) => match[1].trim()));
  const valueFor = (key: string) => (urlStarts.has(key) ? origin : hostNames.has(key) ? `127.0.0.1:${port}` : undefined);

  // Defined variables: addresses pointed at the server.
  for (const [key, variable] of defined) {
    const forced = valueFor(key);
    if (forced !== undefined) variable.value = forced;
    else if (typeof variable.value === "string" && SCHEME_AND_AUTHORITY.test(variable.value)) variable.value = pointUrlAt(variable.value, origin);
  }
  const added: GlobalVariable[] = [];
  for (const key of new Set([...text.matchAll(REFERENCE)].map((match) => match[1].trim()))) {
    if (defined.has(key)) continue;
    // A value that is no host name, so a script that builds an address of it reaches no resolver.
    added.push({ key, value: valueFor(key) ?? FIXED_DYNAMIC[key] ?? `v:${key}` });
  }
  document.variable = [...(Array.isArray(document.variable) ? document.variable : []), ...added];
  const resolved = (variable: string) => String(defined.get(variable)?.value ?? added.find((entry) => entry.key === variable)?.value ?? "");

  const dropped: string[] = [];
  pointScriptsAt(document, origin);
  const stack: Json[] = [document];
  while (stack.length > 0) {
    const holder = stack.pop()!;
    if (!Array.isArray(holder.item)) continue;
    holder.item = holder.item.filter((item) => {
      if (!isObject(item)) return true;
      pointScriptsAt(item, origin);
      if (Array.isArray(item.item)) {
        stack.push(item);
        return true;
      }
      if (item.request === undefined || item.request === null) return true;
      if (typeof item.request === "string") item.request = pointUrlAt(item.request, origin);
      else if (isObject(item.request)) {
        const request = item.request;
        if (typeof request.url === "string") request.url = pointUrlAt(request.url, origin);
        else if (isObject(request.url)) pointUrlObjectAt(request.url, origin, port);
      }
      const start = startOf(typeof item.request === "string" ? item.request : (item.request as Json).url);
      const target = start.variable !== undefined ? resolved(start.variable) : (start.origin ?? "");
      const kept = target.startsWith(origin) || (typeof start.origin === "string" && start.origin.trim() === "");
      if (!kept) dropped.push(String(item.name ?? ""));
      return kept;
    });
  }
  return { document, added, dropped };
}
