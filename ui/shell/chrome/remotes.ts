export interface RemoteLike {
  name: string;
  url: string;
}

/** The remote named "origin", else the first, else none. */
export function pickPrimaryRemote<T extends RemoteLike>(remotes: readonly T[] | null | undefined): T | null {
  if (!remotes || remotes.length === 0) return null;
  return remotes.find((remote) => remote.name === "origin") ?? remotes[0];
}

const GIT_SUFFIX = /\.git$/i;

/** A short display form of a remote URL: host and path, without ".git". */
export function shortRemoteUrl(url: string): string {
  const text = url.trim();
  if (!text) return "";
  const scpLike = /^git@([^:]+):(.*)$/i.exec(text);
  if (scpLike) return `${scpLike[1]}/${scpLike[2].replace(GIT_SUFFIX, "")}`;
  let parsed: URL | null = null;
  try {
    parsed = new URL(text);
  } catch {
    parsed = null;
  }
  if (parsed && parsed.host) {
    const path = parsed.pathname.replace(/^\//, "").replace(GIT_SUFFIX, "");
    return path ? `${parsed.host}/${path}` : parsed.host;
  }
  return text.replace(GIT_SUFFIX, "");
}
