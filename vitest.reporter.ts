import type { Reporter, TestModule } from "vitest/node";

// Prints one closing line, "<label>: N passed, N failed[, N skipped]", that CI
// tools read. A file that failed outside its tests (an import that breaks, a
// set-up hook that throws) counts as one failure, so it never reads "0 failed".
// A test that passed only on a retry is counted as passed and named as flaky.
export default class SummaryReporter implements Reporter {
  constructor(private readonly label: string) {}

  onTestRunEnd(testModules: ReadonlyArray<TestModule>, unhandledErrors: ReadonlyArray<unknown>): void {
    let passed = 0;
    let failed = 0;
    let skipped = 0;
    const flaky: string[] = [];
    for (const module of testModules) {
      let failedHere = 0;
      for (const test of module.children.allTests()) {
        const state = test.result().state;
        if (state === "passed") {
          passed += 1;
          if (test.diagnostic()?.flaky) flaky.push(`${module.moduleId.split("/").slice(-1)[0]} > ${test.name}`);
        } else if (state === "failed") failedHere += 1;
        else skipped += 1;
      }
      if (failedHere === 0 && module.state() === "failed") failedHere = 1;
      failed += failedHere;
    }
    failed += unhandledErrors.length;
    const tail = (skipped > 0 ? `, ${skipped} skipped` : "") + (flaky.length > 0 ? `, ${flaky.length} passed on a retry` : "");
    for (const name of flaky) process.stdout.write(`${this.label}: passed on a retry: ${name}\n`);
    process.stdout.write(`${this.label}: ${passed} passed, ${failed} failed${tail}\n`);
  }
}
