import { toErrorText } from "../../foundation/host";

/** A failure carrying the errno name the git library tests. */
export class FsError extends Error {
  readonly code: string;
  constructor(
    code: string,
    message: string,
    cause?: unknown,
    /** The path the failed operation named, where the message may not say. */
    readonly path?: string,
  ) {
    super(message, cause === undefined ? undefined : { cause });
    this.code = code;
  }
}

const TOO_LARGE = /^EFBIG:/;

/** A read refused for the file's size names the file, as one read of many may fail so. */
export function readFailure(failure: unknown, path: string): unknown {
  return typeof failure === "string" && TOO_LARGE.test(failure) ? new FsError("EFBIG", `${failure}: ${path}`, failure, path) : failure;
}

const ERRNO_NAME = /^(E[A-Z0-9]+):/;

/**
 * Names a host failure by its errno: the host's texts begin with the name
 * ("ENOENT: No such file or directory"), which is read first, so that a text
 * such as "does not exist" can never pass for EEXIST. Texts without a name
 * fall back to their wording; any other failure passes through unchanged.
 */
export function classifyFsFailure(failure: unknown, path: string): unknown {
  const text = toErrorText(failure);
  const named = ERRNO_NAME.exec(text)?.[1];
  const code = named ?? (/not found|os error 2|no such file|enoent|not exist/i.test(text) ? "ENOENT" : /exist/i.test(text) ? "EEXIST" : undefined);
  if (code === undefined) return failure;
  if (code === "ENOENT" || code === "EEXIST") return new FsError(code, `${code}: ${path}`, failure);
  return new FsError(code, text, failure);
}

/** Whether a host failure says the path does not exist. */
export const isMissingFailure = (failure: unknown): boolean => (failure instanceof FsError ? failure.code === "ENOENT" : typeof failure === "string" && failure.startsWith("ENOENT:"));
