#!/usr/bin/env node
// Checks the page's import boundaries: which folder of ui/ may import which,
// that a folder is entered through its index, that no packages import each
// other in a ring, and that only the host folder reaches the host's bridge and
// names its commands. `node scripts/check-imports.mjs` checks ui/ and
// exits 1 with one line per refused import.
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import ts from "typescript";

/**
 * The rules, in one place. An area is a top folder of ui/; `may` lists the
 * areas its files may import. The files of `foundation` and `requests` are
 * grouped into packages, one per subfolder; `shell` is one package, and
 * `assets` holds style sheets and images that any area may import by name.
 */
export const RULES = {
  areas: {
    foundation: { may: ["foundation", "assets"], packages: "subfolders" },
    requests: { may: ["foundation", "scripting", "requests", "assets"], packages: "subfolders" },
    scripting: { may: ["scripting"], packages: "subfolders" },
    projects: { may: ["foundation", "projects", "assets"], packages: "subfolders" },
    // The collection runner sends through the requests area's pipeline, so it stands above it.
    runner: { may: ["foundation", "scripting", "requests", "runner", "assets"], packages: "whole" },
    shell: { may: ["foundation", "requests", "projects", "runner", "scanner", "shell", "assets"], packages: "whole" },
    scanner: { may: ["foundation", "scanner"], packages: "subfolders" },
    assets: { may: ["assets"], packages: "files" },
  },
  // Ways into a package besides its index. A test-only entry holds helpers
  // that must stay out of the page's bundle, so only tests may import it.
  entries: {
    "requests/register.ts": "the requests area's registration, imported once by the shell",
    "projects/exchange/register.ts": "the exchange formats' registration, imported once by the shell",
    "projects/git/register.ts": "git's registration of its slice and of what it does when a project's files change, imported once by the shell",
    "projects/git/views/index.ts": "the git tab's panel, loaded when a git tab is first shown",
    "projects/sync/register.ts": "the project sync's answers to what the request views ask of a tab, imported once by the shell",
    "requests/loadtest/views.ts": "the load-test dialog, loaded when first opened apart from the slice the boot takes",
    "scanner/dialog/views.ts": "the route scan's dialog, loaded when first opened apart from the slice the boot takes",
    "runner/views.ts": "the runner tab's view, loaded when a runner tab is first shown apart from the actions the first screen takes",
    "requests/snippets/views.ts": "the snippet dialog, loaded on first use apart from the generators, which need no code editor",
    "requests/networkLog/views.ts": "the network log's panel, apart from the log that a send writes to",
    "runner/register.ts": "the runner's registration of its slice, imported once by the shell",
    "scanner/register.ts": "the route scan's registration of its slice, imported once by the shell",
  },
  testEntries: {
    "foundation/kit/testing.tsx": "renders views in a test",
    "foundation/appStore/testStore.ts": "makes a fresh store for a test",
    "foundation/host/testing.ts": "stands a fake bridge in for the host",
    "scanner/core/testing.ts": "projects in memory or on disk for scanner tests",
    "scanner/python/testing.ts": "the Python parser's modules read from disk, for scans outside the page",
  },
  // Only this package may name the bridge's globals or the test transport's
  // /ipc/ paths, or name a host service's commands ("plugin:…") or a native
  // command, so that each command has one typed client.
  host: "foundation/host",
  // Rings of packages that import each other, each with why it stands; any other ring is refused, and so
  // is one of these that takes in another package.
  rings: [],
  nativeCommands: ["execute_request", "git_http_request", "get_system_stats", "toggle_devtools"],
};

const SOURCE = /\.(ts|tsx)$/;
const TEST = /\.test\.(ts|tsx)$/;
const BRIDGE_GLOBAL = /^__KORVANE_\w+__$/;

/** The area and package of a path relative to ui/ ("foundation/store/tabsSlice.ts"). */
export function placeOf(file) {
  const parts = file.split("/");
  const area = parts[0];
  const rule = RULES.areas[area];
  if (!rule) return { area, pkg: null };
  if (rule.packages === "whole") return { area, pkg: area };
  if (rule.packages === "files") return { area, pkg: file };
  // A file directly in the area's folder belongs to the area's own package.
  return { area, pkg: parts.length > 2 ? `${area}/${parts[1]}` : area };
}

function resolve(importer, specifier, exists) {
  // A query ("?realm-source") asks the bundler for another form of the same file.
  const file = specifier.replace(/\?.*$/, "");
  const base = path.posix.normalize(path.posix.join(path.posix.dirname(importer), file)).replace(/\/$/, "");
  return [base, `${base}.ts`, `${base}.tsx`, `${base}/index.ts`, `${base}/index.tsx`].find(exists) ?? null;
}

// Every module a file names: imports, re-exports, dynamic imports,
// `typeof import(…)` types and augmented modules; with the other facts the
// rules need.
function scan(file, text) {
  const source = ts.createSourceFile(file, text, ts.ScriptTarget.Latest, false, file.endsWith(".tsx") ? ts.ScriptKind.TSX : ts.ScriptKind.TS);
  const imports = [];
  // Modules a file loads; one named only for its types (`import type`, `export type`, `typeof import(…)`,
  // an augmentation) is erased from the bundle, so it closes no ring.
  const loaded = new Set();
  const bridge = [];
  const commands = [];
  // What an index holds besides re-exports (`export … from`).
  const statements = source.statements
    .filter((statement) => !(ts.isExportDeclaration(statement) && statement.moduleSpecifier))
    .map((statement) => statement.getText(source).split("\n")[0]);
  const visit = (node) => {
    if ((ts.isImportDeclaration(node) || ts.isExportDeclaration(node)) && node.moduleSpecifier && ts.isStringLiteral(node.moduleSpecifier)) {
      const forTypes = ts.isImportDeclaration(node) ? Boolean(node.importClause?.isTypeOnly) : node.isTypeOnly;
      if (!forTypes) loaded.add(node.moduleSpecifier.text);
      imports.push(node.moduleSpecifier.text);
    } else if (ts.isCallExpression(node) && node.expression.kind === ts.SyntaxKind.ImportKeyword && node.arguments[0] && ts.isStringLiteralLike(node.arguments[0])) {
      loaded.add(node.arguments[0].text);
      imports.push(node.arguments[0].text);
    } else if (ts.isModuleDeclaration(node) && ts.isStringLiteral(node.name)) {
      // An augmentation names the module it adds to.
      imports.push(node.name.text);
    } else if (ts.isImportTypeNode(node) && ts.isLiteralTypeNode(node.argument) && ts.isStringLiteral(node.argument.literal)) {
      imports.push(node.argument.literal.text);
    } else if (ts.isIdentifier(node) && BRIDGE_GLOBAL.test(node.text)) {
      bridge.push(node.text);
    } else if (ts.isStringLiteralLike(node) || ts.isTemplateHead(node) || ts.isTemplateMiddle(node) || ts.isTemplateTail(node)) {
      if (node.text.includes("/ipc/")) bridge.push(JSON.stringify(node.text));
      if (node.text.startsWith("plugin:") || RULES.nativeCommands.includes(node.text)) commands.push(node.text);
    }
    ts.forEachChild(node, visit);
  };
  visit(source);
  return { imports: [...new Set(imports)], loaded, bridge: [...new Set(bridge)], commands: [...new Set(commands)], statements };
}

function ways(area) {
  return RULES.areas[area].may.map((name) => `ui/${name}`).join(", ");
}

/**
 * Checks a set of files given by path relative to ui/ with their text; other
 * files (style sheets, images) are given with any text. Gives one message per
 * refused import, naming the file, the import and what is allowed instead.
 */
export function checkImports(files) {
  const known = new Set(files.keys());
  const exists = (candidate) => known.has(candidate);
  const problems = [];
  // Package → package → the first import seen on that edge, for the cycle rule.
  const edges = new Map();
  for (const [file, text] of files) {
    if (!SOURCE.test(file)) continue;
    const from = placeOf(file);
    const where = `ui/${file}`;
    if (!from.pkg) {
      problems.push(`${where}: ui/${from.area} is not in the rules table of scripts/check-imports.mjs; add it with the areas it may import`);
      continue;
    }
    const isTest = TEST.test(file);
    const found = scan(file, text);
    for (const specifier of found.imports) {
      if (!specifier.startsWith(".")) continue;
      const target = resolve(file, specifier, exists);
      if (!target) {
        problems.push(`${where}: imports "${specifier}", which names no file of ui/`);
        continue;
      }
      const to = placeOf(target);
      if (!RULES.areas[from.area].may.includes(to.area)) {
        problems.push(`${where}: imports "${specifier}" from ui/${to.area}; ui/${from.area} may import ${ways(from.area)}`);
        continue;
      }
      // An edge refused above is reported once, not again as a ring it closes.
      if (!isTest && found.loaded.has(specifier) && to.pkg !== from.pkg && RULES.areas[to.area].packages !== "files") {
        if (!edges.has(from.pkg)) edges.set(from.pkg, new Map());
        if (!edges.get(from.pkg).has(to.pkg)) edges.get(from.pkg).set(to.pkg, `${where} imports "${specifier}"`);
      }
      if (to.pkg === from.pkg || RULES.areas[to.area].packages === "files") continue;
      const isIndex = /\/index\.tsx?$/.test(target) && path.posix.dirname(target) === to.pkg;
      if (isIndex || target in RULES.entries) continue;
      if (target in RULES.testEntries) {
        if (!isTest) problems.push(`${where}: imports "${specifier}", a test helper (${RULES.testEntries[target]}); only *.test.ts(x) files may import it`);
        continue;
      }
      problems.push(`${where}: imports "${specifier}", inside ui/${to.pkg}; import the folder itself (its index.ts) and export what is needed there`);
    }
    if (/(^|\/)index\.tsx?$/.test(file) && path.posix.dirname(file) === from.pkg) {
      // The bundle treats an index as free of side effects (vite.config.ts), so that importing one
      // part of a folder brings in that part alone; a statement here would be dropped from the page.
      for (const statement of found.statements) {
        problems.push(`${where}: holds \`${statement}\`; an index only re-exports (export … from "./module"), so move it into a module of the folder`);
      }
    }
    if (from.pkg === RULES.host) continue;
    for (const name of found.bridge) {
      problems.push(`${where}: names ${name}; only ui/${RULES.host} reaches the bridge (tests use ui/${RULES.host}/testing.ts)`);
    }
    if (!isTest) {
      for (const command of found.commands) {
        problems.push(`${where}: names the host command "${command}"; call it through its typed client in ui/${RULES.host}`);
      }
    }
  }
  return problems.concat(cycleProblems(edges));
}

/**
 * Packages that import each other, in a ring of any length, are one package
 * in all but name: neither can be read, tested or moved without the other.
 * One message per ring, naming its packages and the imports that close it.
 */
function cycleProblems(edges) {
  const rings = [];
  const index = new Map();
  const low = new Map();
  const stack = [];
  const onStack = new Set();
  let next = 0;
  // Tarjan's strongly connected components, over the packages in name order so the messages are stable.
  const visit = (pkg) => {
    index.set(pkg, next);
    low.set(pkg, next);
    next += 1;
    stack.push(pkg);
    onStack.add(pkg);
    for (const to of [...(edges.get(pkg)?.keys() ?? [])].sort()) {
      if (!index.has(to)) {
        visit(to);
        low.set(pkg, Math.min(low.get(pkg), low.get(to)));
      } else if (onStack.has(to)) low.set(pkg, Math.min(low.get(pkg), index.get(to)));
    }
    if (low.get(pkg) !== index.get(pkg)) return;
    const ring = [];
    let member;
    do {
      member = stack.pop();
      onStack.delete(member);
      ring.push(member);
    } while (member !== pkg);
    if (ring.length > 1) rings.push(ring.sort());
  };
  for (const pkg of [...edges.keys()].sort()) if (!index.has(pkg)) visit(pkg);
  const known = (ring) => RULES.rings.some(({ packages }) => packages.length === ring.length && packages.every((pkg) => ring.includes(pkg)));
  return rings.filter((ring) => !known(ring)).map((ring) => {
    const members = new Set(ring);
    const closing = ring.flatMap((pkg) => [...(edges.get(pkg) ?? [])].filter(([to]) => members.has(to)).map(([, via]) => via));
    return `packages ${ring.map((pkg) => `ui/${pkg}`).join(", ")} import each other (${closing.join("; ")}); a package may not import one that imports it back: move what both need below them`;
  });
}

/** Every file under a folder, by path relative to it, with its text (sources only). */
export function readTree(root) {
  const files = new Map();
  const walk = (folder) => {
    for (const entry of fs.readdirSync(folder, { withFileTypes: true })) {
      const full = path.join(folder, entry.name);
      if (entry.isDirectory()) walk(full);
      else {
        const relative = path.relative(root, full).split(path.sep).join("/");
        files.set(relative, SOURCE.test(entry.name) ? fs.readFileSync(full, "utf8") : "");
      }
    }
  };
  walk(root);
  return files;
}

if (process.argv[1] && fileURLToPath(import.meta.url) === path.resolve(process.argv[1])) {
  const ui = fileURLToPath(new URL("../ui", import.meta.url));
  const problems = checkImports(readTree(ui));
  for (const problem of problems) console.error(problem);
  if (problems.length > 0) {
    console.error(`check-imports: ${problems.length} refused import(s) or ring(s); the rules are in scripts/check-imports.mjs`);
    process.exit(1);
  }
  console.log("check-imports: every import of ui/ keeps to the rules");
}
