import { collectRankedFiles, extensionOf } from "../core";
import type { ScanFs, SourceFileEntry } from "../core";
import { pipfilePackages, pyprojectRequirements, requirementIncludes, requirementLines, setupCfgRequirements, setupPyRequirements } from "./manifests";
import type { Requirement } from "./manifests";

export interface PythonProjectInfo {
  framework?: string;
  projectRoot: string;
  entryFiles: string[];
  pythonVersion?: string;
  dependencies: Record<string, string>;
  baseUrl: string;
  environment: Record<string, string>;
  warnings: string[];
}

export const PYTHON_PROJECT_FILES = ["pyproject.toml", "requirements.txt", "Pipfile", "poetry.lock", "setup.py", "Pipfile.lock"] as const;
export const PYTHON_ENTRY_FILES = ["main.py", "app.py", "server.py", "run.py", "manage.py", "wsgi.py", "asgi.py", "application.py"] as const;
export const PYTHON_IGNORED_DIRS: ReadonlySet<string> = new Set([
  "node_modules", ".git", "dist", "build", ".next", "coverage", ".turbo", ".cache", "vendor", "__pycache__", ".pytest_cache", ".mypy_cache",
  ".ruff_cache", "venv", ".venv", "env", ".env", "site-packages", "target", ".idea", ".vscode", "migrations",
]);
export const PYTHON_ROUTE_DIR_HINTS: readonly string[] = [
  "routes", "route", "routers", "router", "views", "view", "api", "apis", "endpoints", "controllers", "controller", "urls", "handlers",
  "blueprints", "apps", "app", "src", "server",
];

export const NO_DEPENDENCIES_WARNING = "No Python dependencies file found (requirements.txt, pyproject.toml, Pipfile).";
const MAX_FILES = 5000;
const MAX_DEPTH = 15;

async function check(fs: ScanFs, path: string): Promise<boolean> {
  try {
    return await fs.exists(path);
  } catch {
    return false;
  }
}

/** A file's text, or "" when it is missing, unreadable or empty. */
async function readText(fs: ScanFs, path: string): Promise<string> {
  if (!(await check(fs, path))) return "";
  try {
    return await fs.readFile(path);
  } catch {
    return "";
  }
}

export { parseRequirement } from "./manifests";

/** The requirement files read for dependencies: requirements.txt and the files it includes, a few levels deep. */
async function requirementFiles(fs: ScanFs, projectRoot: string): Promise<string[]> {
  const texts: string[] = [];
  const seen = new Set<string>();
  let level = [await fs.join(projectRoot, "requirements.txt")];
  for (let depth = 0; depth < 4 && level.length > 0; depth++) {
    const read = await Promise.all(level.map((path) => readText(fs, path)));
    const next: string[] = [];
    for (const [index, text] of read.entries()) {
      seen.add(level[index]);
      if (text === "") continue;
      texts.push(text);
      const folder = level[index].slice(0, Math.max(level[index].lastIndexOf("/"), level[index].lastIndexOf("\\")));
      for (const included of requirementIncludes(text)) {
        // Only files inside the project are followed.
        if (included.startsWith("/") || included.includes("..") || included.includes("://")) continue;
        const path = await fs.join(folder, included);
        if (!seen.has(path)) next.push(path);
      }
    }
    level = next;
  }
  return texts;
}

export async function readPythonDependencies(fs: ScanFs, projectRoot: string, warnings: string[] = []): Promise<Record<string, string>> {
  const dependencies: Record<string, string> = {};
  const takeAll = (requirements: Requirement[]) => {
    for (const requirement of requirements) dependencies[requirement.name] = requirement.version;
  };
  // Asked together, so the checks and reads go to the host in one call each.
  const [requirements, [pyproject, pipfile, setupCfg, setup]] = await Promise.all([
    requirementFiles(fs, projectRoot),
    Promise.all(["pyproject.toml", "Pipfile", "setup.cfg", "setup.py"].map(async (name) => readText(fs, await fs.join(projectRoot, name)))),
  ]);
  for (const text of requirements) takeAll(requirementLines(text));
  if (pyproject !== "") {
    const declared = pyprojectRequirements(pyproject);
    takeAll(declared.requirements);
    if (declared.pythonVersion !== undefined) dependencies._pythonVersion = declared.pythonVersion;
  }
  takeAll(pipfilePackages(pipfile));
  takeAll(setupCfgRequirements(setupCfg));
  takeAll(setupPyRequirements(setup));

  if (Object.keys(dependencies).length === 0) warnings.push(NO_DEPENDENCIES_WARNING);
  return dependencies;
}

export const hasPythonDependency = (dependencies: Record<string, string>, name: string): boolean =>
  Object.hasOwn(dependencies, name.toLowerCase().replaceAll("-", ""));

const FRAMEWORK_ORDER = ["litestar", "sanic", "starlette", "falcon", "tornado", "quart", "blacksheep"];

function pickPythonFramework(dependencies: Record<string, string>): string | undefined {
  const has = (name: string) => Object.hasOwn(dependencies, name);
  if (has("fastapi")) return "fastapi";
  if (has("flask")) return "flask";
  if (has("django") || has("djangorestframework")) return "django";
  return FRAMEWORK_ORDER.find(has);
}

async function readPythonVersion(fs: ScanFs, projectRoot: string): Promise<string | undefined> {
  const [pyproject, runtime] = await Promise.all(["pyproject.toml", "runtime.txt"].map(async (name) => readText(fs, await fs.join(projectRoot, name))));
  const declared = /requires-python\s*=\s*["']([^"']+)["']/.exec(pyproject);
  if (declared) return declared[1];
  return /python-(.+)/.exec(runtime.trim())?.[1];
}

export function parseDotEnv(text: string): Record<string, string> {
  const values: Record<string, string> = {};
  for (const raw of text.split("\n")) {
    const line = raw.trim();
    if (line === "" || line.startsWith("#")) continue;
    const equals = line.indexOf("=");
    if (equals === -1) continue;
    values[line.slice(0, equals).trim()] = line.slice(equals + 1).trim().replace(/^["']|["']$/g, "");
  }
  return values;
}

const SETTINGS_KEYS = ["BASE_URL", "API_PREFIX", "HOST", "PORT", "DEBUG", "ENV"];

export function parseSettingsConstants(text: string): Record<string, string> {
  const values: Record<string, string> = {};
  for (const key of SETTINGS_KEYS) {
    // The keys are fixed names of letters and "_": nothing in them needs escaping.
    const quoted = new RegExp(`^${key}\\s*=\\s*["']([^"']+)["']`, "m").exec(text);
    if (quoted) values[key] = quoted[1];
    const bare = new RegExp(`^${key}\\s*=\\s*(True|False|\\d+)`, "m").exec(text);
    if (bare) values[key] = bare[1];
  }
  return values;
}

async function readPythonEnvironment(fs: ScanFs, projectRoot: string): Promise<Record<string, string>> {
  const source = await fs.join(projectRoot, "src");
  const places = ["settings.py", "config.py", "constants.py"].flatMap((name) => [projectRoot, source].map((folder) => fs.join(folder, name)));
  const [dotEnv, ...settings] = await Promise.all([fs.join(projectRoot, ".env"), ...places].map(async (path) => readText(fs, await path)));
  const environment = parseDotEnv(dotEnv);
  // Later files override earlier ones, in this order.
  for (const text of settings) if (text !== "") Object.assign(environment, parseSettingsConstants(text));
  return environment;
}

// The frameworks a scanner serves, by the module a source imports them from.
const FRAMEWORK_IMPORTS: ReadonlyArray<{ module: string; dependency: string; name: string }> = [
  { module: "fastapi", dependency: "fastapi", name: "FastAPI" },
  { module: "flask", dependency: "flask", name: "Flask" },
  { module: "rest_framework", dependency: "djangorestframework", name: "Django REST framework" },
  { module: "django", dependency: "django", name: "Django" },
];
const SCANNED_DEPENDENCIES = FRAMEWORK_IMPORTS.map((framework) => framework.dependency);
const IMPORT_PATTERN = /^[ \t]*(?:from[ \t]+(fastapi|flask|rest_framework|django)(?:\.[\w.]+)?[ \t]+import\b|import[ \t]+(fastapi|flask|rest_framework|django)\b)/gm;
/** How many of the likeliest sources are read for imports when no manifest names a framework. */
const IMPORT_SAMPLE = 300;

/**
 * Frameworks a project uses without naming them in a manifest: a manage.py
 * that sets DJANGO_SETTINGS_MODULE, or sources that import them. Each is
 * added to the dependencies with version "*", with a warning that says so.
 */
async function frameworksFromSources(fs: ScanFs, projectRoot: string, dependencies: Record<string, string>, warnings: string[]): Promise<void> {
  const found = new Map<string, string>();
  const manage = await readText(fs, await fs.join(projectRoot, "manage.py"));
  if (/DJANGO_SETTINGS_MODULE/.test(manage)) found.set("django", "manage.py, which sets DJANGO_SETTINGS_MODULE");
  const files = (await collectPythonFiles(fs, projectRoot)).slice(0, IMPORT_SAMPLE);
  const texts = await Promise.all(files.map((file) => fs.readFile(file.absolutePath).catch(() => "")));
  files.forEach((file, index) => {
    for (const match of texts[index].matchAll(IMPORT_PATTERN)) {
      const module = match[1] ?? match[2];
      const framework = FRAMEWORK_IMPORTS.find((entry) => entry.module === module)!;
      if (!found.has(framework.dependency)) found.set(framework.dependency, `the imports of ${file.relativePath}`);
    }
  });
  for (const framework of FRAMEWORK_IMPORTS) {
    const source = found.get(framework.dependency);
    if (source === undefined) continue;
    dependencies[framework.dependency] = "*";
    warnings.push(`No dependency file names ${framework.name}; detected it from ${source}.`);
  }
}

export async function detectPythonProject(fs: ScanFs, projectRoot: string): Promise<PythonProjectInfo> {
  const warnings: string[] = [];
  const entryFile = async (name: string) => {
    const path = await fs.join(projectRoot, name);
    return (await check(fs, path)) ? path : undefined;
  };
  // Every file of the detection is asked for at once.
  const [dependencies, pythonVersion, entries, environment] = await Promise.all([
    readPythonDependencies(fs, projectRoot, warnings),
    readPythonVersion(fs, projectRoot),
    Promise.all(PYTHON_ENTRY_FILES.map(entryFile)),
    readPythonEnvironment(fs, projectRoot),
  ]);
  if (!SCANNED_DEPENDENCIES.some((name) => Object.hasOwn(dependencies, name))) await frameworksFromSources(fs, projectRoot, dependencies, warnings);
  const framework = pickPythonFramework(dependencies);
  const entryFiles = entries.filter((path): path is string => path !== undefined);
  const baseUrl = environment.API_PREFIX ?? environment.BASE_URL ?? "/api";
  return { framework, projectRoot, entryFiles, pythonVersion, dependencies, baseUrl, environment, warnings };
}

export function scorePythonFile(name: string, relativePath: string): number {
  const path = relativePath.toLowerCase();
  let score = 0;
  if ((PYTHON_ENTRY_FILES as readonly string[]).includes(name)) score += 50;
  if (name === "urls.py") score += 40;
  if (name.includes("route")) score += 25;
  if (name.includes("view")) score += 20;
  for (const hint of PYTHON_ROUTE_DIR_HINTS) if (path.includes(`/${hint}/`) || path.startsWith(`${hint}/`)) score += 10;
  if (path.includes("serializers")) score += 8;
  if (path.includes("schemas")) score += 8;
  if (path.includes("models")) score += 5;
  return score;
}

/** The project's Python files, highest priority first; `onNotice` and `preload` as for `collectRankedFiles`. */
export async function collectPythonFiles(fs: ScanFs, projectRoot: string, options: { onNotice?: (message: string) => void; preload?: boolean } = {}): Promise<SourceFileEntry[]> {
  return collectRankedFiles(fs, projectRoot, {
    maxFiles: MAX_FILES,
    maxDepth: MAX_DEPTH,
    onNotice: options.onNotice,
    preload: options.preload,
    skip: (name) => PYTHON_IGNORED_DIRS.has(name) || (name.startsWith(".") && name !== "."),
    file(name, path) {
      if (extensionOf(name) !== ".py") return undefined;
      const relativePath = fs.relative(projectRoot, path);
      return { absolutePath: path, relativePath, priority: scorePythonFile(name, relativePath) };
    },
  });
}
