const TEST_FOLDERS = new Set(["__tests__", "test", "tests"]);
const TEST_MARKS = new Set(["test", "spec"]);

/** Whether a project-relative path is a test: a `*.test.*` or `*.spec.*` file, or a file below a test folder. Tests declare no routes of the project. */
export function isTestFile(relativePath: string): boolean {
  const segments = relativePath.split("/");
  // The name's parts between dots, the first (the stem) and the last (the extension) aside.
  const marks = (segments.at(-1) ?? "").split(".").slice(1, -1);
  return marks.some((mark) => TEST_MARKS.has(mark)) || segments.slice(0, -1).some((segment) => TEST_FOLDERS.has(segment));
}
