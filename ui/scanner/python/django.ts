import type { EndpointAuth, RawRoute, ScanFs, SourceFileEntry } from "../core";
import { collectModelClasses, extractPythonPathParameters, findModel, inferPythonAuthentication, modelRequestBody } from "./infer";
import type { ModelTable } from "./infer";
import type { ModuleScope, ProjectFile } from "./modules";
import { pythonFrameworkScanner, pythonRoute, readPythonProject } from "./project";
import { callName, dedupeRoutes, djangoPathToTemplate, dottedName, joinPythonRoutePath, stringLiteral, walkPythonAst } from "./pyast";
import type { PyNode } from "./pyast";

export const INCLUDE_WARNING = "Included URLconf — resolve imports for full route tree";
const ALL_METHODS = ["GET", "POST", "PUT", "PATCH", "DELETE"];
const API_VIEW_METHODS = ["get", "post", "put", "patch", "delete"];

/** Folder of a path: its first segment, capitalised; "General" for the root. */
export function djangoFolder(path: string): string[] {
  const first = path.split("/").find((segment) => segment !== "");
  return first === undefined ? ["General"] : [first[0].toUpperCase() + first.slice(1)];
}

function methodsOfHandler(handler: string): string[] {
  if (/ListAPIView|RetrieveAPIView|ListModelMixin/.test(handler)) return ["GET"];
  if (/CreateAPIView|CreateModelMixin/.test(handler)) return ["POST"];
  if (/UpdateAPIView|UpdateModelMixin/.test(handler)) return ["PUT", "PATCH"];
  if (/DestroyAPIView|DestroyModelMixin/.test(handler)) return ["DELETE"];
  if (/ViewSet|ModelViewSet/.test(handler) || /APIView/.test(handler)) return ALL_METHODS;
  return ["GET"];
}

function methodsOfViewText(view: string): string[] {
  if (/\.as_view\s*\(/.test(view)) {
    if (/ListAPIView|RetrieveAPIView|List/.test(view)) return ["GET"];
    if (/CreateAPIView/.test(view)) return ["POST"];
    if (/UpdateAPIView/.test(view)) return ["PUT", "PATCH"];
    if (/DestroyAPIView/.test(view)) return ["DELETE"];
    return ALL_METHODS;
  }
  return view.includes("ViewSet") ? ALL_METHODS : ["GET"];
}

/** A path as Django's resolver matches it: the route texts of the including patterns and its own, written one after another. */
const djangoPath = (...routes: string[]) => `/${routes.map(djangoPathToTemplate).join("")}`.replace(/\/+/g, "/");

const basesText = (node: PyNode) => (node.bases as PyNode[]).map((base) => dottedName(base) ?? "").join(" ");
const isUrlModule = (file: ProjectFile) => file.entry.relativePath.endsWith("urls.py");

/** The class an `X.as_view()` view names, by its last dotted part. */
function asViewClass(view: PyNode | undefined): string | undefined {
  if (view?._type !== "Call") return undefined;
  const callee = dottedName(view.func as PyNode);
  if (!callee?.endsWith(".as_view")) return undefined;
  const name = callee.slice(0, -".as_view".length);
  return name.slice(name.lastIndexOf(".") + 1);
}

interface ViewClass {
  name: string;
  kind: "viewset" | "apiview";
  node: PyNode;
  file: ProjectFile;
}

/** What the URL modules say about where each module and view is served. */
interface UrlMap {
  /** The prefix of a URL module, through the include() entries that place it. */
  modulePrefix: Map<number, string>;
  /** ViewSets registered on a router: class name to the path its routes are served under. */
  registered: Map<string, string>;
  /** APIView classes named by an as_view() entry: class name to the paths they are served at. */
  viewPaths: Map<string, string[]>;
}

/** The full prefix of a route inside `include(...)` or `router.urls`, a route text joined to its module's prefix. */
function mapUrls(scope: ModuleScope): UrlMap {
  const modulePrefix = new Map<number, string>();
  const includes: Array<{ from: number; route: string; target: number }> = [];
  const routerIncludes: Array<{ file: number; router: string; route: string }> = [];
  const registrations: Array<{ file: number; router: string; prefix: string; viewset: string }> = [];
  const asViews: Array<{ file: number; route: string; view: string }> = [];
  scope.files.forEach((file, index) => {
    if (!isUrlModule(file)) return;
    walkPythonAst(file.parsed.ast, (node) => {
      const name = callName(node);
      if (name === "path" || name === "re_path") {
        const args = node.args as PyNode[];
        const route = stringLiteral(args[0]) ?? "";
        const view = args[1];
        if (view?._type === "Call" && (callName(view) ?? "").endsWith("include")) {
          const target = (view.args as PyNode[])[0];
          const module = stringLiteral(target);
          if (module !== undefined) {
            const file = scope.fileOfModule(module);
            if (file !== undefined) includes.push({ from: index, route, target: file });
          } else {
            const routerUrls = dottedName(target);
            if (routerUrls?.endsWith(".urls")) routerIncludes.push({ file: index, router: routerUrls.slice(0, -".urls".length), route });
          }
        }
        const viewClass = asViewClass(view);
        if (viewClass) asViews.push({ file: index, route, view: viewClass });
      } else if (name?.endsWith(".register")) {
        const args = node.args as PyNode[];
        const prefix = stringLiteral(args[0]);
        const viewset = dottedName(args[1]);
        if (prefix !== undefined && viewset !== undefined) registrations.push({ file: index, router: name.slice(0, -".register".length), prefix, viewset: viewset.slice(viewset.lastIndexOf(".") + 1) });
      }
    });
  });
  const prefixOf = (file: number, seen = new Set<number>()): string => {
    const known = modulePrefix.get(file);
    if (known !== undefined) return known;
    if (seen.has(file)) return "";
    seen.add(file);
    const include = includes.find((candidate) => candidate.target === file);
    const prefix = include ? prefixOf(include.from, seen) + include.route : "";
    modulePrefix.set(file, prefix);
    return prefix;
  };
  scope.files.forEach((_, index) => prefixOf(index));
  const registered = new Map<string, string>();
  for (const registration of registrations) {
    if (registered.has(registration.viewset)) continue;
    // A router's patterns stand where `include(router.urls)` puts them, or at the module's own prefix.
    const mount = routerIncludes.find((candidate) => candidate.file === registration.file && candidate.router === registration.router);
    // The router's own patterns read "prefix/" and "prefix/{pk}/"; the trailing "/" is left to the route.
    registered.set(registration.viewset, joinPythonRoutePath(djangoPath(modulePrefix.get(registration.file) ?? "", mount?.route ?? "", registration.prefix)));
  }
  const viewPaths = new Map<string, string[]>();
  for (const entry of asViews) {
    const path = djangoPath(modulePrefix.get(entry.file) ?? "", entry.route);
    viewPaths.set(entry.view, [...(viewPaths.get(entry.view) ?? []), path]);
  }
  return { modulePrefix, registered, viewPaths };
}

interface FileContext {
  file: ProjectFile;
  prefix: string;
  authentication?: EndpointAuth;
  urls: UrlMap;
  views: Map<string, ViewClass>;
}

function urlPatternRoutes({ file, prefix, authentication, views }: FileContext): RawRoute[] {
  const routes: RawRoute[] = [];
  walkPythonAst(file.parsed.ast, (node) => {
    const name = callName(node);
    if (name !== "path" && name !== "re_path") return;
    const args = node.args as PyNode[];
    const view = args[1];
    // An include() entry serves nothing at its own path: its patterns stand under it.
    if (view?._type === "Call" && (callName(view) ?? "").endsWith("include")) return;
    const path = djangoPath(prefix, stringLiteral(args[0]) ?? "");
    const viewClass = asViewClass(view);
    const known = viewClass === undefined ? undefined : views.get(viewClass);
    if (known?.kind === "apiview") {
      // Served with the methods its class defines.
      for (const method of definedMethods(known.node)) {
        routes.push(pythonRoute({ method: method.toUpperCase(), path, handler: `${known.name}.${method}`, folder: djangoFolder(path), sourceFile: file.entry.absolutePath, authentication, statusCode: method === "post" ? 201 : 200 }));
      }
      return;
    }
    const handler = dottedName(view) ?? stringLiteral(view);
    for (const method of methodsOfHandler(handler ?? "")) {
      routes.push(pythonRoute({ method, path, handler, folder: djangoFolder(path), sourceFile: file.entry.absolutePath, authentication }));
    }
  });
  return routes;
}

function urlTextRoutes(source: string, sourceFile: string, prefix: string, parsed: boolean, views: Map<string, ViewClass>): RawRoute[] {
  const routes: RawRoute[] = [];
  for (const match of source.matchAll(/path\s*\(\s*["']([^"']+)["']\s*,\s*([^,)]+)/g)) {
    const view = match[2].trim();
    if (/^include\s*\(/.test(view)) continue;
    // A class the project defines is served with its own methods, which the syntax tree gave.
    const asView = view.indexOf(".as_view");
    const named = asView === -1 ? undefined : view.slice(0, asView).split(/\W/).at(-1);
    if (parsed && named !== undefined && views.get(named)?.kind === "apiview") continue;
    // Placeholders and anchors are written as Django serves them.
    const path = djangoPath(prefix, match[1]);
    const handler = view.replace(/\.$/, "");
    for (const method of methodsOfViewText(view)) routes.push(pythonRoute({ method, path, handler, sourceFile }));
  }
  if (!parsed) {
    for (const match of source.matchAll(/path\s*\(\s*["']([^"']+)["']\s*,\s*include\s*\(/g)) {
      routes.push(pythonRoute({ method: "GET", path: `/${match[1]}`, handler: "include", sourceFile, pathParameters: [], warnings: [INCLUDE_WARNING] }));
    }
  }
  return routes;
}

function definedMethods(classNode: PyNode): string[] {
  const defined = new Set(
    (classNode.body as PyNode[]).filter((statement) => statement._type === "FunctionDef" || statement._type === "AsyncFunctionDef").map((statement) => statement.name as string),
  );
  return API_VIEW_METHODS.filter((method) => defined.has(method));
}

const VIEWSET_ACTIONS = [
  { action: "list", method: "GET", detail: false },
  { action: "create", method: "POST", detail: false },
  { action: "retrieve", method: "GET", detail: true },
  { action: "update", method: "PUT", detail: true },
  { action: "partial_update", method: "PATCH", detail: true },
  { action: "destroy", method: "DELETE", detail: true },
] as const;

const MIXIN_ACTIONS: Record<string, string[]> = {
  ListModelMixin: ["list"],
  CreateModelMixin: ["create"],
  RetrieveModelMixin: ["retrieve"],
  UpdateModelMixin: ["update", "partial_update"],
  DestroyModelMixin: ["destroy"],
};

/** The actions a registered ViewSet serves: those its bases bring and those its body defines. */
function viewsetActions(classNode: PyNode): Set<string> {
  const bases = basesText(classNode);
  if (/(^|[\s.])ModelViewSet\b/.test(bases)) return new Set(VIEWSET_ACTIONS.map((row) => row.action));
  const actions = new Set<string>();
  if (/ReadOnlyModelViewSet/.test(bases)) ["list", "retrieve"].forEach((action) => actions.add(action));
  for (const [mixin, names] of Object.entries(MIXIN_ACTIONS)) if (bases.includes(mixin)) names.forEach((action) => actions.add(action));
  for (const statement of classNode.body as PyNode[]) {
    if ((statement._type === "FunctionDef" || statement._type === "AsyncFunctionDef") && VIEWSET_ACTIONS.some((row) => row.action === statement.name)) actions.add(statement.name as string);
  }
  return actions;
}

function viewSetRoutes({ file, authentication, urls }: FileContext, models: ModelTable): RawRoute[] {
  const routes: RawRoute[] = [];
  walkPythonAst(file.parsed.ast, (node) => {
    if (node._type !== "ClassDef") return;
    const bases = basesText(node);
    if (!bases.includes("ViewSet") && !bases.includes("ModelViewSet")) return;
    const name = node.name as string;
    let requestBody: RawRoute["requestBody"];
    for (const statement of node.body as PyNode[]) {
      if (statement._type !== "Assign") continue;
      const target = (statement.targets as PyNode[])[0];
      if (target?._type !== "Name" || target.id !== "serializer_class") continue;
      const model = findModel(models, dottedName(statement.value as PyNode) ?? "");
      if (model) requestBody = modelRequestBody(model);
    }
    // A ViewSet on a router is served under the router's prefix, its detail routes keyed by pk.
    const registered = urls.registered.get(name);
    const base = registered ?? `/${name.toLowerCase().replace(/viewset$/, "")}`;
    const detailKey = registered === undefined ? "{id}" : "{pk}";
    const actions = registered === undefined ? undefined : viewsetActions(node);
    for (const row of VIEWSET_ACTIONS) {
      if (actions && !actions.has(row.action)) continue;
      const path = row.detail ? `${base}/${detailKey}` : base;
      routes.push(
        pythonRoute({
          method: row.method,
          path,
          handler: `${name}.${row.action}`,
          tags: [name],
          folder: [name.replace(/ViewSet$/, "")],
          sourceFile: file.entry.absolutePath,
          pathParameters: extractPythonPathParameters(path),
          requestBody: row.method === "POST" || row.method === "PUT" || row.method === "PATCH" ? requestBody : undefined,
          authentication,
          statusCode: row.method === "POST" ? 201 : 200,
        }),
      );
    }
  });
  return routes;
}

function apiViewRoutes({ file, authentication, urls }: FileContext): RawRoute[] {
  const routes: RawRoute[] = [];
  walkPythonAst(file.parsed.ast, (node) => {
    if (node._type !== "ClassDef") return;
    const bases = basesText(node);
    if (!bases.includes("APIView") && !bases.includes("GenericAPIView")) return;
    const name = node.name as string;
    // A view a URL module names is served there (its routes come with that module); its class name is no path.
    if (urls.viewPaths.has(name)) return;
    const path = `/${name.toLowerCase().replace(/view$/, "")}`;
    for (const method of definedMethods(node)) {
      routes.push(
        pythonRoute({
          method: method.toUpperCase(),
          path,
          handler: `${name}.${method}`,
          tags: [name],
          folder: [name.replace(/View$/, "")],
          sourceFile: file.entry.absolutePath,
          pathParameters: [],
          authentication,
          statusCode: method === "post" ? 201 : 200,
        }),
      );
    }
  });
  return routes;
}

function collectViewClasses(scope: ModuleScope): Map<string, ViewClass> {
  const views = new Map<string, ViewClass>();
  for (const file of scope.files) {
    walkPythonAst(file.parsed.ast, (node) => {
      if (node._type !== "ClassDef") return;
      const bases = basesText(node);
      const name = node.name as string;
      if (views.has(name)) return;
      if (bases.includes("ViewSet")) views.set(name, { name, kind: "viewset", node, file });
      else if (bases.includes("APIView")) views.set(name, { name, kind: "apiview", node, file });
    });
  }
  return views;
}

export async function scanDjangoProject(fs: ScanFs, projectPath: string): Promise<RawRoute[]> {
  // Only the files of the work list are read: URL modules, views and the first 100 of the collection.
  const inWorkList = (entry: SourceFileEntry, rank: number) => entry.relativePath.endsWith("urls.py") || entry.relativePath.includes("views") || rank < 100;
  const scope = await readPythonProject(fs, projectPath, { unreadable: "skip", select: inWorkList });
  const urls = mapUrls(scope);
  const views = collectViewClasses(scope);
  const indexed = scope.files.map((file, index) => ({ file, index }));
  const work = [
    ...indexed.filter(({ file }) => isUrlModule(file)),
    ...indexed.filter(({ file }) => file.entry.relativePath.includes("views")),
    ...indexed.filter(({ file }) => file.rank < 100),
  ];
  const models: ModelTable = new Map();
  const routes: RawRoute[] = [];
  for (const { file, index } of work) {
    collectModelClasses([file.parsed], models);
    const source = file.parsed.source;
    const context: FileContext = { file, prefix: urls.modulePrefix.get(index) ?? "", authentication: inferPythonAuthentication(source), urls, views };
    if (isUrlModule(file)) {
      routes.push(...urlPatternRoutes(context));
      routes.push(...urlTextRoutes(source, file.entry.absolutePath, context.prefix, (file.parsed.ast.body as PyNode[]).length > 0 || source.trim() === "", views));
    }
    routes.push(...viewSetRoutes(context, models));
    routes.push(...apiViewRoutes(context));
  }
  return dedupeRoutes(routes);
}

export const djangoScanner = pythonFrameworkScanner("django", "Django REST Framework", ["django", "djangorestframework"], scanDjangoProject);
