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
    for (const name of [...PYTHON_PROJECT_FILES, "manage.py"]) {
      if (await context.fs.exists(await context.fs.join(context.projectPath, name))) return true;
    }
    return false;
  },
  getFrameworkPlugins: () => [...pythonFrameworkScanners],
};
