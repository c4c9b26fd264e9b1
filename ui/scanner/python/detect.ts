import { walkFolders } from "../core";
import type { ScanFs, SourceFileEntry } from "../core";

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

export function parseRequirement(text: string): { name: string; version: string } | undefined {
  const cut = text.split("#")[0].trim();
  const name = /^[a-zA-Z0-9][a-zA-Z0-9._-]*/.exec(cut)?.[0];
  if (name === undefined) return undefined;
  const version = cut.slice(name.length).trim();
  if (version !== "" && (!"<>=!~".includes(version[0]) || version.includes("\n"))) return undefined;
  return { name: name.toLowerCase().replace(/[-_]/g, ""), version: version || "*" };
}

const section = (text: string, header: RegExp) => header.exec(text)?.[1];
const quotedStrings = (text: string) => [...text.matchAll(/["']([^"']+)["']/g)].map((match) => match[1]);

export async function readPythonDependencies(fs: ScanFs, projectRoot: string, warnings: string[] = []): Promise<Record<string, string>> {
  const dependencies: Record<string, string> = {};
  const take = (requirement: string) => {
    const parsed = parseRequirement(requirement);
    if (parsed) dependencies[parsed.name] = parsed.version;
  };
  // Asked together, so the checks and reads go to the host in one call each.
  const [requirements, pyproject, pipfile, setup] = await Promise.all(
    ["requirements.txt", "pyproject.toml", "Pipfile", "setup.py"].map(async (name) => readText(fs, await fs.join(projectRoot, name))),
  );
  for (const raw of requirements.split("\n")) {
    const line = raw.trim();
    if (line === "" || line.startsWith("#") || line.startsWith("-")) continue;
    take(line);
  }

  if (pyproject !== "") {
    const projectDependencies = section(pyproject, /\[project\.dependencies\]([\s\S]*?)(?:\[|$)/);
    if (projectDependencies !== undefined) quotedStrings(projectDependencies).forEach(take);
    const poetry = section(pyproject, /\[tool\.poetry\.dependencies\]([\s\S]*?)(?:\[|$)/);
    for (const line of poetry?.split("\n") ?? []) {
      const match = /^([a-zA-Z0-9_-]+)\s*=\s*["']([^"']+)["']/.exec(line);
      if (!match) continue;
      const key = match[1].toLowerCase().replaceAll("-", "");
      if (key !== "python") dependencies[key] = match[2];
    }
    const python = /requires-python\s*=\s*["']([^"']+)["']/.exec(pyproject);
    if (python) dependencies._pythonVersion = python[1];
  }

  const packages = section(pipfile, /\[packages\]([\s\S]*?)(?:\[|$)/);
  for (const line of packages?.split("\n") ?? []) {
    const match = /^([a-zA-Z0-9_-]+)\s*=\s*["']?([^"'\n#]+)?/.exec(line);
    if (match) dependencies[match[1].toLowerCase().replaceAll("-", "")] = match[2]?.trim() || "*";
  }

  const opening = /install_requires\s*=\s*\[/.exec(setup);
  const listEnd = opening ? setup.indexOf("]", opening.index + opening[0].length) : -1;
  const installRequires = opening && listEnd !== -1 ? setup.slice(opening.index + opening[0].length, listEnd) : undefined;
  if (installRequires !== undefined) quotedStrings(installRequires).forEach(take);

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

export async function collectPythonFiles(fs: ScanFs, projectRoot: string): Promise<SourceFileEntry[]> {
  const files = await walkFolders(fs, projectRoot, {
    maxDepth: MAX_DEPTH,
    skip: (name) => PYTHON_IGNORED_DIRS.has(name) || (name.startsWith(".") && name !== "."),
    file(name, path) {
      const dot = name.lastIndexOf(".");
      if (dot === -1 || name.slice(dot) !== ".py") return undefined;
      const relativePath = fs.relative(projectRoot, path);
      return { absolutePath: path, relativePath, priority: scorePythonFile(name, relativePath) };
    },
  });
  return files.slice(0, MAX_FILES).sort((a, b) => b.priority - a.priority);
}
