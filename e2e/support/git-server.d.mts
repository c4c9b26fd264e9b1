export interface SeenRequest {
  method: string;
  path: string;
  authorization: string | null;
  cookie?: string | null;
  /** The length of the request's body. */
  bodyBytes?: number;
}

export interface GitServer {
  origin: string;
  /** Every request so far, oldest first. */
  seen: SeenRequest[];
  close(): Promise<void>;
}

/** `git http-backend` over the bare repositories under `root`, behind a Basic-auth gate when `credentials` are given. */
export function startGitServer(options: { root: string; credentials?: { username: string; password: string } | null }): Promise<GitServer>;

/** A server that answers every request with 307 to the same path at `target`. */
export function startRedirectServer(target: string): Promise<GitServer>;
