export type GitNativeErrorCode = "INVALID_DOCUMENT" | "PATH_ESCAPE" | "NOT_A_COLLECTION" | "UNSUPPORTED_VERSION" | "INVALID_CONFIG" | "FILE_TOO_LARGE";

/** A failure of the project layer: the code says what kind, the message is shown alone. */
export class GitNativeError extends Error {
  override readonly name = "GitNativeError";
  readonly code: GitNativeErrorCode;
  readonly path?: string;

  constructor(code: GitNativeErrorCode, message: string, options: { path?: string; cause?: unknown } = {}) {
    super(message, options.cause === undefined ? undefined : { cause: options.cause });
    this.code = code;
    if (options.path !== undefined) this.path = options.path;
  }
}

export const isGitNativeError = (value: unknown): value is GitNativeError => value instanceof GitNativeError;
