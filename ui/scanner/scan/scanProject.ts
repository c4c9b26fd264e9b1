import { dedupeEndpoints, languageRegistry, readPackageJson } from "../core";
import type { LanguageRegistry, ScanContext, ScanFs, ScanOptions, ScanProgress, ScanResult, ScanWarning, ScannedEndpoint } from "../core";
import { javaContextDetails, javaLanguage } from "../java";
import { nodeLanguage } from "../node";
import { detectPythonProject, pythonLanguage } from "../python";

let registered = false;

/** Registers the built-in languages once per page, whatever registry a later call names. */
export function registerDefaultLanguages(registry: LanguageRegistry = languageRegistry): void {
  if (registered) return;
  registered = true;
  registry.registerLanguage(pythonLanguage);
  registry.registerLanguage(javaLanguage);
  registry.registerLanguage(nodeLanguage);
}

// A failure without a message is told by its text form.
const failureText = (error: unknown) => (error instanceof Error && error.message !== "" ? error.message : String(error));

export const NO_LANGUAGE_MESSAGE =
  "Could not detect project language. Supported: Python (requirements.txt, pyproject.toml), Java (pom.xml / Gradle), and Node.js (package.json).";
export const NO_ROUTES_MESSAGE =
  "No routes found. Ensure route files use patterns like app.get('/path', handler) or router.post('/path', handler), and that the project folder was selected with read access.";

/** Detects the project's language and frameworks, runs each framework's scanner and merges their endpoints. */
export async function scanProject(fs: ScanFs, options: ScanOptions, registry: LanguageRegistry = languageRegistry): Promise<ScanResult> {
  registerDefaultLanguages(registry);
  const started = Date.now();
  const warnings: ScanWarning[] = [];
  const report = (progress: ScanProgress) => options.onProgress?.(progress);
  // A scanner reports each file; one report per stage and percent is what the page shows, so the rest are not sent.
  let lastFromScanner: ScanProgress | undefined;
  const reportFromScanner = (progress: ScanProgress) => {
    if (lastFromScanner?.stage === progress.stage && lastFromScanner.percent === progress.percent) return;
    lastFromScanner = progress;
    report(progress);
  };
  const { projectPath } = options;
  // Notes of the file access (skipped files), once each, after the scanners' own warnings.
  const withNotices = () => {
    for (const message of new Set(fs.notices?.() ?? [])) warnings.push({ message, severity: "warning" });
    return warnings;
  };
  const result = (fields: Pick<ScanResult, "language" | "framework" | "frameworks" | "endpoints">): ScanResult => ({
    projectPath,
    ...fields,
    warnings: withNotices(),
    durationMs: Math.round(Date.now() - started),
  });

  report({ stage: "detecting-language", message: "Detecting project language...", percent: 5 });
  const packageJson = await readPackageJson(fs, projectPath);
  const context: ScanContext = { projectPath, fs, packageJson };
  const language = await registry.detectLanguage(context);
  if (!language) {
    warnings.push({ message: NO_LANGUAGE_MESSAGE, severity: "error" });
    return result({ language: "unknown", framework: "unknown", frameworks: [], endpoints: [] });
  }

  if (language.id === "java") {
    const details = await javaContextDetails(fs, projectPath);
    context.javaProject = { ...details.javaProject };
    for (const message of details.warnings) warnings.push({ message, severity: "warning" });
  }
  if (language.id === "python") {
    const { projectRoot: _root, warnings: detectionWarnings, ...details } = await detectPythonProject(fs, projectPath);
    context.pythonProject = details as unknown as Record<string, unknown>;
    for (const message of detectionWarnings) warnings.push({ message, severity: "warning" });
  }

  report({ stage: "detecting-framework", message: `Detected ${language.name}. Finding frameworks...`, percent: 15 });
  let frameworks = await registry.detectFrameworks(language, context);
  const wanted = options.frameworks ?? [];
  if (wanted.length > 0) frameworks = frameworks.filter((framework) => wanted.includes(framework.id));
  if (frameworks.length === 0) {
    warnings.push({ message: `No supported frameworks detected for ${language.name}.`, severity: "warning" });
    return result({ language: language.id, framework: "none", frameworks: [], endpoints: [] });
  }

  const scanned: string[] = [];
  const found: ScannedEndpoint[] = [];
  // Each framework walks the project again; a note about the walk is told once.
  const told = new Set<string>();
  const warn = (message: string) => {
    if (told.has(message)) return;
    told.add(message);
    warnings.push({ message, severity: "warning" });
  };
  for (const [index, framework] of frameworks.entries()) {
    scanned.push(framework.id);
    report({ stage: "extracting-routes", message: `Scanning ${framework.name} routes...`, percent: 20 + Math.round((index / frameworks.length) * 60) });
    try {
      found.push(...(await framework.scan({ ...context, options, packageJson, detectedFrameworks: [...scanned], onProgress: reportFromScanner, warn })));
    } catch (error) {
      warnings.push({ message: `${framework.name} scanner failed: ${failureText(error)}`, severity: "warning" });
    }
  }
  const endpoints = dedupeEndpoints(found);
  if (endpoints.length === 0) warnings.push({ message: NO_ROUTES_MESSAGE, severity: "warning" });
  report({ stage: "complete", message: `Found ${endpoints.length} endpoints`, percent: 100, routesFound: endpoints.length });
  return result({ language: language.id, framework: scanned.join(", "), frameworks: scanned, endpoints });
}
