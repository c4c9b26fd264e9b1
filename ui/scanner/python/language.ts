import type { FrameworkScanner, ScanContext, ScanLanguage } from "../core";
import { PYTHON_PROJECT_FILES } from "./detect";
import { djangoScanner } from "./django";
import { fastapiScanner } from "./fastapi";
import { flaskScanner } from "./flask";

/** In this order: for the same method and path, a FastAPI endpoint wins over a Flask one, and a Flask one over a Django one. */
export const pythonFrameworkScanners: readonly FrameworkScanner[] = [fastapiScanner, flaskScanner, djangoScanner];

export const pythonLanguage: ScanLanguage = {
  id: "python",
  name: "Python",
  async detect(context: ScanContext) {
    // Checked together, and read in order: the first that exists decides, as does a failure before it.
    const checks = [...PYTHON_PROJECT_FILES, "manage.py"].map(async (name) => context.fs.exists(await context.fs.join(context.projectPath, name)));
    const answers = await Promise.allSettled(checks);
    for (const answer of answers) {
      if (answer.status === "rejected") throw answer.reason;
      if (answer.value) return true;
    }
    return false;
  },
  getFrameworkPlugins: () => [...pythonFrameworkScanners],
};
