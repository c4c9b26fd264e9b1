import type { FrameworkScanner, ScanContext, ScanLanguage } from "../core";
import { PYTHON_IGNORED_DIRS, PYTHON_PROJECT_FILES } from "./detect";
import { djangoScanner } from "./django";
import { fastapiScanner } from "./fastapi";
import { flaskScanner } from "./flask";

/** In this order: for the same method and path, a FastAPI endpoint wins over a Flask one, and a Flask one over a Django one. */
export const pythonFrameworkScanners: readonly FrameworkScanner[] = [fastapiScanner, flaskScanner, djangoScanner];

/** A .py file at the top of the project, or a package (a folder with __init__.py) there. */
async function hasTopLevelSources(context: ScanContext): Promise<boolean> {
  const entries = await context.fs.readDir(context.projectPath).catch(() => []);
  if (entries.some((entry) => !entry.isDirectory && entry.name.endsWith(".py"))) return true;
  const packages = entries.filter((entry) => entry.isDirectory && !PYTHON_IGNORED_DIRS.has(entry.name) && !entry.name.startsWith("."));
  const checks = await Promise.all(packages.map(async (entry) => context.fs.exists(await context.fs.join(context.projectPath, entry.name, "__init__.py")).catch(() => false)));
  return checks.includes(true);
}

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
    // Without any manifest, Python sources at the top of a folder that is no Node.js project still make it one.
    return context.packageJson === undefined && hasTopLevelSources(context);
  },
  getFrameworkPlugins: () => [...pythonFrameworkScanners],
};
