/** The warning of a file left out of a scan for its size. */
export function largeFileNotice(size: number, path: string): string {
  return `Skipped large file (${size} bytes): ${path}`;
}

/** A read the file access declined (a file too large to scan); `notice` is the scan's warning for it. */
export class DeclinedFileError extends Error {
  constructor(readonly notice: string) {
    super(notice);
    this.name = "DeclinedFileError";
  }
}
