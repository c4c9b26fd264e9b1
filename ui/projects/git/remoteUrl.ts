// Remote addresses: the forms a user types, turned into the HTTPS address git
// is asked to contact, and userinfo kept out of what is stored and shown.

const SCP_LIKE = /^git@([^:/]+):(.+)$/i;
const SSH_SCHEME = /^ssh:\/\//i;
const HTTPS_GIT_USER = /^https:\/\/git@/i;
const HTTP_SCHEME = /^https?:\/\//i;
const BARE_HOST_WITH_PATH = /^[A-Za-z0-9_.-]*\.[A-Za-z]{2,}\//;

/** The HTTPS address for an scp-like, ssh or bare-host remote; any other text comes back trimmed. */
export function normalizeRemoteUrl(input: string): string {
  const text = input.trim();
  if (text === "") return "";
  const scp = SCP_LIKE.exec(text);
  if (scp) {
    const path = scp[2]!;
    return `https://${scp[1]}/${path.endsWith(".git") ? path : `${path}.git`}`;
  }
  if (SSH_SCHEME.test(text)) return text.replace(SSH_SCHEME, "https://").replace(HTTPS_GIT_USER, "https://");
  if (!HTTP_SCHEME.test(text) && BARE_HOST_WITH_PATH.test(text)) return `https://${text}`;
  return text;
}

// scheme://userinfo@ anywhere in a text; the userinfo runs to the last "@"
// before the host, so a password holding "@" is covered whole.
const USERINFO = /\b([a-z][a-z0-9+.-]*:\/\/)[^\s/?#]*@/gi;

/** The text with every URL's user name and password replaced by "***", for showing and logging. */
export function redactUserinfo(text: string): string {
  return text.replace(USERINFO, "$1***@");
}

export interface RemoteUserinfo {
  /** The address without user name and password. */
  url: string;
  /** What the address carried, decoded; null when it carried nothing. */
  credentials: { username: string; password: string } | null;
}

/** Splits user name and password off an HTTP(S) address, so they are never stored in the repository's configuration. */
export function stripRemoteUserinfo(input: string): RemoteUserinfo {
  if (!HTTP_SCHEME.test(input)) return { url: input, credentials: null };
  let parsed: URL;
  try {
    parsed = new URL(input);
  } catch {
    return { url: input, credentials: null };
  }
  if (parsed.username === "" && parsed.password === "") return { url: input, credentials: null };
  const credentials = { username: decodeURIComponent(parsed.username), password: decodeURIComponent(parsed.password) };
  // Rebuilt from the text rather than from URL, which would re-encode the path.
  const url = input.replace(/^(https?:\/\/)[^/?#]*@/i, "$1");
  return { url, credentials };
}

/** "scheme://host[:port]" of an HTTP(S) address, or null for any other text. */
export function credentialOrigin(url: string): string | null {
  if (!HTTP_SCHEME.test(url)) return null;
  try {
    return new URL(url).origin;
  } catch {
    return null;
  }
}

function isLoopbackHost(hostname: string): boolean {
  return hostname === "localhost" || hostname === "[::1]" || /^127(\.\d{1,3}){3}$/.test(hostname);
}

/** Whether saved credentials may travel to this address: HTTPS, or plain HTTP to this machine only. */
export function mayCarryCredentials(url: string): boolean {
  try {
    const parsed = new URL(url);
    return parsed.protocol === "https:" || (parsed.protocol === "http:" && isLoopbackHost(parsed.hostname));
  } catch {
    return false;
  }
}
