// The Django scanner: the URL tree as Django's resolver builds it, from the
// root URL module through every include(), list and router, each pattern's
// view served with the methods it defines.
import type { EndpointAuth, RawRoute, ScanFs } from "../core";
import { ProjectClasses } from "./classes";
import type { ClassRef } from "./classes";
import { ConstantResolver } from "./constants";
import { collectModelClasses, extractPythonPathParameters, findModel, modelRequestBody, readModelClass } from "./infer";
import type { ModelTable } from "./infer";
import { djangoAuthentication, djangoDefaults } from "./djangoAuth";
import type { DjangoDefaults } from "./djangoAuth";
import { pythonFrameworkScanner, pythonRoute, readPythonProject } from "./project";
import type { ModuleScope, ProjectFile } from "./modules";
import { callName, dedupeRoutes, djangoPathToTemplate, dottedName, keywordArgument, literalValue, stringLiteral, walkPythonAst } from "./pyast";
import type { PyNode } from "./pyast";
import { djangoRegexToPath } from "./placeholders";

export const INCLUDE_WARNING = "Included URLconf — resolve imports for full route tree";
const ALL_METHODS = ["GET", "POST", "PUT", "PATCH", "DELETE"];
const HANDLER_METHODS = ["get", "post", "put", "patch", "delete"];
const WRITING = new Set(["POST", "PUT", "PATCH"]);
const MAX_DEPTH = 24;

/** Folder of a path: its first segment, capitalised; "General" for the root. */
export function djangoFolder(path: string): string[] {
  const first = path.split("/").find((segment) => segment !== "" && !segment.startsWith("{"));
  return first === undefined ? ["General"] : [first[0].toUpperCase() + first.slice(1)];
}

// The methods of the views Django and the REST framework ship, by class name.
const KNOWN_VIEW_METHODS: Record<string, string[]> = {
  ListAPIView: ["GET"], RetrieveAPIView: ["GET"], CreateAPIView: ["POST"], DestroyAPIView: ["DELETE"], UpdateAPIView: ["PUT", "PATCH"],
  ListCreateAPIView: ["GET", "POST"], RetrieveUpdateAPIView: ["GET", "PUT", "PATCH"], RetrieveDestroyAPIView: ["GET", "DELETE"],
  RetrieveUpdateDestroyAPIView: ["GET", "PUT", "PATCH", "DELETE"],
  ObtainAuthToken: ["POST"], TokenViewBase: ["POST"], TokenObtainPairView: ["POST"], TokenRefreshView: ["POST"], TokenVerifyView: ["POST"],
  TokenBlacklistView: ["POST"], TokenObtainSlidingView: ["POST"], TokenRefreshSlidingView: ["POST"],
  TemplateView: ["GET"], RedirectView: ["GET"], ListView: ["GET"], DetailView: ["GET"], ArchiveIndexView: ["GET"],
  FormView: ["GET", "POST"], CreateView: ["GET", "POST"], UpdateView: ["GET", "POST"], DeleteView: ["GET", "POST"],
  LoginView: ["GET", "POST"], LogoutView: ["GET", "POST"], PasswordChangeView: ["GET", "POST"], PasswordResetView: ["GET", "POST"],
  PasswordResetConfirmView: ["GET", "POST"], SpectacularAPIView: ["GET"], SpectacularSwaggerView: ["GET"], SpectacularRedocView: ["GET"],
};
const KNOWN_FUNCTION_METHODS: Record<string, string[]> = { obtain_auth_token: ["POST"], obtain_jwt_token: ["POST"], refresh_jwt_token: ["POST"] };

const VIEWSET_ACTIONS = [
  { action: "list", method: "GET", detail: false },
  { action: "create", method: "POST", detail: false },
  { action: "retrieve", method: "GET", detail: true },
  { action: "update", method: "PUT", detail: true },
  { action: "partial_update", method: "PATCH", detail: true },
  { action: "destroy", method: "DELETE", detail: true },
] as const;

const MIXIN_ACTIONS: Record<string, string[]> = {
  ListModelMixin: ["list"], CreateModelMixin: ["create"], RetrieveModelMixin: ["retrieve"], UpdateModelMixin: ["update", "partial_update"], DestroyModelMixin: ["destroy"],
  ModelViewSet: ["list", "create", "retrieve", "update", "partial_update", "destroy"], ReadOnlyModelViewSet: ["list", "retrieve"],
};

const isUrlModule = (file: ProjectFile) => file.entry.relativePath.endsWith("urls.py");
const assignedName = (statement: PyNode): string | undefined => {
  const target = statement._type === "Assign" ? (statement.targets as PyNode[])[0] : statement._type === "AnnAssign" || statement._type === "AugAssign" ? (statement.target as PyNode) : undefined;
  return target?._type === "Name" ? (target.id as string) : undefined;
};

interface Router {
  file: number;
  /** The registrations, in order. */
  registrations: Array<{ prefix: string; viewset: PyNode }>;
  trailingSlash: boolean;
  /** A DefaultRouter also serves an API root view at its own path. */
  root: boolean;
}

class UrlTree {
  readonly routes: RawRoute[] = [];
  /** URL modules the walk reached. */
  readonly reached = new Set<number>();
  private readonly models: ModelTable;

  constructor(
    private readonly scope: ModuleScope,
    private readonly names: ConstantResolver,
    private readonly classes: ProjectClasses,
    private readonly defaults: DjangoDefaults,
  ) {
    this.models = collectModelClasses(scope.files.map((file) => file.parsed));
  }

  /** The patterns a module's `urlpatterns` holds, with every `+=` and extend() after it. */
  walkModule(file: number, prefix: string, depth: number): void {
    if (depth > MAX_DEPTH) return;
    this.reached.add(file);
    for (const node of this.listParts(file, "urlpatterns")) this.walkPatterns(file, node, prefix, depth);
  }

  /** The expressions a module-level list is made of: its assignment, then each `+=`, append() and extend(). */
  private listParts(file: number, name: string): PyNode[] {
    const parts: PyNode[] = [];
    for (const statement of this.scope.files[file].parsed.ast.body as PyNode[]) {
      if ((statement._type === "Assign" || statement._type === "AnnAssign") && assignedName(statement) === name && statement.value) {
        // urlpatterns = helper(urlpatterns) hands the same list through (a debug toolbar's setup, say).
        const value = statement.value as PyNode;
        const passesOn = value._type === "Call" && (value.args as PyNode[]).some((arg) => arg._type === "Name" && arg.id === name);
        if (!passesOn) parts.splice(0, parts.length, value);
      }
      else if (statement._type === "AugAssign" && assignedName(statement) === name) parts.push(statement.value as PyNode);
      else if (statement._type === "Expr" && (statement.value as PyNode)._type === "Call") {
        const call = statement.value as PyNode;
        const callee = callName(call);
        if (callee === `${name}.append`) parts.push({ _type: "List", elts: call.args });
        else if (callee === `${name}.extend` || callee === `${name}.__iadd__`) parts.push(...(call.args as PyNode[]));
      }
    }
    return parts;
  }

  // `depth` counts the includes and references followed, which alone can loop.
  private walkPatterns(file: number, node: PyNode | undefined, prefix: string, depth: number): void {
    if (!node || depth > MAX_DEPTH) return;
    switch (node._type) {
      case "List":
      case "Tuple":
        for (const element of node.elts as PyNode[]) this.walkPatterns(file, element._type === "Starred" ? (element.value as PyNode) : element, prefix, depth);
        return;
      case "BinOp":
        this.walkPatterns(file, node.left as PyNode, prefix, depth);
        this.walkPatterns(file, node.right as PyNode, prefix, depth);
        return;
      case "Call":
        this.walkCall(file, node, prefix, depth);
        return;
      case "Name":
      case "Attribute":
        this.walkReference(file, node, prefix, depth + 1);
        return;
    }
  }

  private walkCall(file: number, call: PyNode, prefix: string, depth: number): void {
    const callee = callName(call) ?? "";
    const last = callee.slice(callee.lastIndexOf(".") + 1);
    const args = call.args as PyNode[];
    if (last === "path" || last === "re_path" || last === "url") {
      const routeNode = args[0] ?? keywordArgument(call, "route");
      const written = stringLiteral(routeNode) ?? (routeNode ? this.names.text(file, routeNode) : undefined) ?? "";
      const route = last === "path" ? djangoPathToTemplate(written) : djangoRegexToPath(written);
      this.walkEntry(file, args[1] ?? keywordArgument(call, "view"), prefix + route, depth);
    } else if (last === "format_suffix_patterns" || last === "i18n_patterns") {
      for (const arg of args) this.walkPatterns(file, arg, prefix, depth);
    }
    // static(), debug toolbars and other helpers serve no routes of the project.
  }

  /** A name or dotted name in a patterns list: a list variable, a router's urls, a module's urlpatterns. */
  private walkReference(file: number, node: PyNode, prefix: string, depth: number): void {
    if (node._type === "Attribute" && node.attr === "urls") {
      const router = this.routerOf(file, node.value as PyNode);
      if (router) this.walkRouter(router, prefix);
      return;
    }
    const found = this.names.definition(file, node);
    if (!found) return;
    if (found.node._type === "Module") this.walkModule(found.file, prefix, depth + 1);
    else if (node._type === "Name") {
      const parts = this.listParts(found.file, node.id as string);
      if (parts.length > 0) for (const part of parts) this.walkPatterns(found.file, part, prefix, depth + 1);
      else this.walkPatterns(found.file, found.node, prefix, depth + 1);
    } else this.walkPatterns(found.file, found.node, prefix, depth + 1);
  }

  private walkInclude(file: number, target: PyNode | undefined, prefix: string, depth: number): void {
    if (!target || depth > MAX_DEPTH) return;
    const module = stringLiteral(target);
    if (module !== undefined) {
      // A module of another package (allauth.urls and the like) serves routes the project does not write.
      const included = this.scope.fileOfModule(module);
      if (included !== undefined) this.walkModule(included, prefix, depth + 1);
      return;
    }
    // include((patterns, app_name)) and include((module, app_name), namespace=...).
    if (target._type === "Tuple" && (target.elts as PyNode[]).length > 0) {
      this.walkInclude(file, (target.elts as PyNode[])[0], prefix, depth + 1);
      return;
    }
    this.walkPatterns(file, target, prefix, depth + 1);
  }

  private walkEntry(file: number, view: PyNode | undefined, path: string, depth: number): void {
    if (!view) return;
    if (view._type === "Call" && (callName(view) ?? "").split(".").at(-1) === "include") {
      this.walkInclude(file, (view.args as PyNode[])[0], path, depth + 1);
      return;
    }
    if (view._type === "List" || view._type === "Tuple") {
      this.walkInclude(file, view, path, depth + 1);
      return;
    }
    // admin.site.urls and the like: a package's own URL tree.
    if (view._type === "Attribute" && view.attr === "urls") {
      this.walkReference(file, view, path, depth + 1);
      return;
    }
    const fullPath = `/${path}`.replace(/\/+/g, "/");
    const sourceFile = this.scope.files[file].entry.relativePath;
    if (view._type === "Call" && (callName(view) ?? "").endsWith(".as_view")) {
      this.classViewRoutes(file, view, fullPath, sourceFile);
      return;
    }
    const handler = dottedName(view) ?? stringLiteral(view);
    const found = this.names.definition(file, view);
    const definition = found?.node._type === "FunctionDef" || found?.node._type === "AsyncFunctionDef" ? found : undefined;
    const methods = definition ? functionViewMethods(definition.node) : (KNOWN_FUNCTION_METHODS[handler?.split(".").at(-1) ?? ""] ?? ["GET"]);
    for (const method of methods) {
      const authentication = definition ? djangoAuthentication(this.defaults, { decorators: definition.node.decorator_list as PyNode[] }, method) : undefined;
      this.add({ method, path: fullPath, handler, sourceFile, authentication });
    }
  }

  private classViewRoutes(file: number, asView: PyNode, path: string, sourceFile: string): void {
    const classNode = (asView.func as PyNode).value as PyNode;
    const className = dottedName(classNode) ?? "";
    const simpleName = className.slice(className.lastIndexOf(".") + 1);
    const view = this.classes.resolve(file, classNode);
    // A ViewSet given its actions by hand: as_view({'get': 'list', 'post': 'create'}).
    const actions = literalValue((asView.args as PyNode[])[0]);
    let methods: string[];
    if (actions && typeof actions === "object" && !Array.isArray(actions)) methods = Object.keys(actions).map((method) => method.toUpperCase());
    else methods = view ? this.classViewMethods(view) : (KNOWN_VIEW_METHODS[simpleName] ?? ["GET"]);
    const requestBody = view ? this.classBody(view) : undefined;
    for (const method of methods) {
      const handlerName = view ? `${simpleName}.${method.toLowerCase()}` : className;
      const authentication = view ? djangoAuthentication(this.defaults, this.viewGuards(view, method.toLowerCase()), method) : undefined;
      this.add({ method, path, handler: handlerName, sourceFile, authentication, requestBody: WRITING.has(method) ? requestBody : undefined });
    }
  }

  /** The methods a class-based view serves: those its classes define and those its known bases bring. */
  private classViewMethods(view: ClassRef): string[] {
    const served = new Set<string>();
    for (const name of this.classes.baseNames(view)) for (const method of KNOWN_VIEW_METHODS[name] ?? []) served.add(method);
    for (const method of HANDLER_METHODS) if (this.classes.method(view, method)) served.add(method.toUpperCase());
    const allowed = literalValue(this.classes.attribute(view, "http_method_names")?.node);
    const order = ALL_METHODS.filter((method) => served.has(method));
    return Array.isArray(allowed) ? order.filter((method) => allowed.includes(method.toLowerCase())) : order;
  }

  /** The guards of one handler of a class view: the class's attributes and the handler's decorators. */
  private viewGuards(view: ClassRef, handler: string) {
    const method = this.classes.method(view, handler);
    return {
      permissionClasses: this.classes.attribute(view, "permission_classes")?.node,
      authenticationClasses: this.classes.attribute(view, "authentication_classes")?.node,
      decorators: (method?.node.decorator_list as PyNode[] | undefined) ?? [],
      bases: this.classes.baseNames(view),
    };
  }

  /** A body from the view's serializer: its serializer_class, or an input serializer it nests. */
  private classBody(view: ClassRef): RawRoute["requestBody"] {
    for (const current of this.classes.lineage(view)) {
      const nested = (current.node.body as PyNode[]).find((statement) => statement._type === "ClassDef" && /Input|Create|Update/.test(statement.name as string));
      const model = nested ? readModelClass(nested) : undefined;
      if (model) return modelRequestBody(model);
    }
    const serializer = this.classes.attribute(view, "serializer_class");
    const name = serializer ? dottedName(serializer.node) : undefined;
    const model = name === undefined ? undefined : findModel(this.models, name.slice(name.lastIndexOf(".") + 1));
    return model ? modelRequestBody(model) : undefined;
  }

  private routerOf(file: number, node: PyNode): Router | undefined {
    const found = this.names.definition(file, node);
    if (!found || found.node._type !== "Call") return undefined;
    const kind = (callName(found.node) ?? "").split(".").at(-1) ?? "";
    if (!/Router$/.test(kind)) return undefined;
    const routerName = node._type === "Name" ? (node.id as string) : (dottedName(node) ?? "").split(".").at(-1)!;
    const registrations: Router["registrations"] = [];
    walkPythonAst(this.scope.files[found.file].parsed.ast, (candidate) => {
      if (callName(candidate) !== `${routerName}.register`) return;
      const args = candidate.args as PyNode[];
      const prefixNode = args[0] ?? keywordArgument(candidate, "prefix");
      const prefix = stringLiteral(prefixNode) ?? (prefixNode ? this.names.text(found.file, prefixNode) : undefined);
      const viewset = args[1] ?? keywordArgument(candidate, "viewset");
      if (prefix !== undefined && viewset) registrations.push({ prefix, viewset });
    });
    const trailing = literalValue(keywordArgument(found.node, "trailing_slash"));
    return { file: found.file, registrations, trailingSlash: trailing !== false && trailing !== "", root: kind === "DefaultRouter" };
  }

  private walkRouter(router: Router, prefix: string): void {
    const slash = router.trailingSlash ? "/" : "";
    const sourceFile = this.scope.files[router.file].entry.relativePath;
    if (router.root) this.add({ method: "GET", path: `/${prefix}`.replace(/\/+/g, "/"), handler: "api-root", sourceFile });
    for (const { prefix: registered, viewset } of router.registrations) {
      const view = this.classes.resolve(router.file, viewset);
      if (!view) continue;
      const name = view.node.name as string;
      const base = `/${prefix}/${djangoRegexToPath(registered)}`.replace(/\/+/g, "/").replace(/\/$/, "");
      const lookupKwarg = stringLiteral(this.classes.attribute(view, "lookup_url_kwarg")?.node);
      const lookup = lookupKwarg ?? stringLiteral(this.classes.attribute(view, "lookup_field")?.node) ?? "pk";
      const actions = this.viewsetActions(view);
      const requestBody = this.classBody(view);
      const add = (method: string, path: string, action: string) => {
        const authentication = djangoAuthentication(this.defaults, this.viewGuards(view, action), method);
        this.add({ method, path, handler: `${name}.${action}`, sourceFile, authentication, requestBody: WRITING.has(method) ? requestBody : undefined, tags: [name], folder: [name.replace(/ViewSet$/, "")] });
      };
      for (const row of VIEWSET_ACTIONS) if (!row.detail && actions.has(row.action)) add(row.method, `${base}${slash}`, row.action);
      for (const extra of this.extraActions(view)) if (!extra.detail) for (const method of extra.methods) add(method, `${base}/${extra.path}${slash}`, extra.name);
      for (const row of VIEWSET_ACTIONS) if (row.detail && actions.has(row.action)) add(row.method, `${base}/{${lookup}}${slash}`, row.action);
      for (const extra of this.extraActions(view)) if (extra.detail) for (const method of extra.methods) add(method, `${base}/{${lookup}}/${extra.path}${slash}`, extra.name);
    }
  }

  /** The standard actions a ViewSet serves: those its bases bring and those its classes define. */
  private viewsetActions(view: ClassRef): Set<string> {
    const actions = new Set<string>();
    for (const name of this.classes.baseNames(view)) for (const action of MIXIN_ACTIONS[name] ?? []) actions.add(action);
    for (const row of VIEWSET_ACTIONS) if (this.classes.method(view, row.action)) actions.add(row.action);
    return actions;
  }

  /** The @action methods of a ViewSet and its project bases. */
  private extraActions(view: ClassRef): Array<{ name: string; path: string; detail: boolean; methods: string[] }> {
    const found: Array<{ name: string; path: string; detail: boolean; methods: string[] }> = [];
    const seen = new Set<string>();
    for (const current of this.classes.lineage(view)) {
      for (const statement of current.node.body as PyNode[]) {
        if (statement._type !== "FunctionDef" && statement._type !== "AsyncFunctionDef") continue;
        const name = statement.name as string;
        if (seen.has(name)) continue;
        for (const decorator of statement.decorator_list as PyNode[]) {
          const callee = decorator._type === "Call" ? (callName(decorator) ?? "") : (dottedName(decorator) ?? "");
          const last = callee.split(".").at(-1);
          if (last !== "action" && last !== "detail_route" && last !== "list_route") continue;
          const call = decorator._type === "Call" ? decorator : undefined;
          const detail = last === "detail_route" || (last === "action" && literalValue(keywordArgument(call, "detail")) === true);
          const written = literalValue(keywordArgument(call, "methods"));
          const methods = Array.isArray(written) ? written.filter((method): method is string => typeof method === "string").map((method) => method.toUpperCase()) : ["GET"];
          const path = stringLiteral(keywordArgument(call, "url_path")) ?? name;
          seen.add(name);
          found.push({ name, path, detail, methods: methods.length > 0 ? methods : ["GET"] });
        }
      }
    }
    return found;
  }

  private add(fields: { method: string; path: string; handler?: string; sourceFile: string; authentication?: EndpointAuth; requestBody?: RawRoute["requestBody"]; tags?: string[]; folder?: string[] }): void {
    const path = fields.path;
    this.routes.push(
      pythonRoute({
        method: fields.method,
        path,
        handler: fields.handler,
        tags: fields.tags,
        folder: fields.folder ?? djangoFolder(path),
        sourceFile: fields.sourceFile,
        pathParameters: extractPythonPathParameters(path),
        requestBody: fields.requestBody,
        authentication: fields.authentication,
        statusCode: fields.method === "POST" ? 201 : 200,
      }),
    );
  }
}

/** The methods a function view allows: its @api_view or require_http_methods list, GET when it names none. */
function functionViewMethods(definition: PyNode): string[] {
  for (const decorator of definition.decorator_list as PyNode[]) {
    const callee = decorator._type === "Call" ? (callName(decorator) ?? "") : (dottedName(decorator) ?? "");
    const last = callee.split(".").at(-1) ?? "";
    if (last === "require_GET" || last === "require_safe") return ["GET"];
    if (last === "require_POST") return ["POST"];
    if (last !== "api_view" && last !== "require_http_methods") continue;
    const listed = decorator._type === "Call" ? literalValue((decorator.args as PyNode[])[0] ?? keywordArgument(decorator, "http_method_names")) : undefined;
    const methods = Array.isArray(listed) ? listed.filter((method): method is string => typeof method === "string").map((method) => method.toUpperCase()) : [];
    return methods.length > 0 ? methods : ["GET"];
  }
  return ["GET"];
}

/** The root URL modules: those ROOT_URLCONF names, else the URL modules no other includes. */
function rootUrlModules(scope: ModuleScope, names: ConstantResolver): number[] {
  const configured = new Set<number>();
  scope.files.forEach((file, index) => {
    for (const statement of file.parsed.ast.body as PyNode[]) {
      if (assignedName(statement) !== "ROOT_URLCONF" || !statement.value) continue;
      const module = names.text(index, statement.value as PyNode);
      const found = module === undefined ? undefined : scope.fileOfModule(module);
      if (found !== undefined) configured.add(found);
    }
  });
  if (configured.size > 0) return [...configured];
  const included = new Set<number>();
  scope.files.forEach((file) => {
    walkPythonAst(file.parsed.ast, (node) => {
      if ((callName(node) ?? "").split(".").at(-1) !== "include") return;
      const target = (node.args as PyNode[])[0];
      const module = stringLiteral(target._type === "Tuple" ? (target.elts as PyNode[])[0] : target);
      const found = module === undefined ? undefined : scope.fileOfModule(module);
      if (found !== undefined) included.add(found);
    });
  });
  return scope.files.map((file, index) => ({ file, index })).filter(({ file, index }) => isUrlModule(file) && !included.has(index)).map(({ index }) => index);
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

/** The patterns of a URL module the parser could not read, found in its text. */
function urlTextRoutes(source: string, sourceFile: string): RawRoute[] {
  const routes: RawRoute[] = [];
  for (const match of source.matchAll(/path\s*\(\s*["']([^"']+)["']\s*,\s*([^,)]+)/g)) {
    const view = match[2].trim();
    if (/^include\s*\(/.test(view)) continue;
    const path = `/${djangoPathToTemplate(match[1])}`.replace(/\/+/g, "/");
    const handler = view.replace(/\.$/, "");
    for (const method of methodsOfViewText(view)) routes.push(pythonRoute({ method, path, handler, sourceFile }));
  }
  for (const match of source.matchAll(/path\s*\(\s*["']([^"']+)["']\s*,\s*include\s*\(/g)) {
    routes.push(pythonRoute({ method: "GET", path: `/${match[1]}`, handler: "include", sourceFile, pathParameters: [], warnings: [INCLUDE_WARNING] }));
  }
  return routes;
}

export async function scanDjangoProject(fs: ScanFs, projectPath: string, onNotice?: (message: string) => void): Promise<RawRoute[]> {
  const scope = await readPythonProject(fs, projectPath, { unreadable: "skip", onNotice });
  const names = new ConstantResolver(scope);
  const classes = new ProjectClasses(scope, names);
  const tree = new UrlTree(scope, names, classes, djangoDefaults(scope));
  for (const root of rootUrlModules(scope, names)) tree.walkModule(root, "", 0);
  const routes = [...tree.routes];
  // A URL module that does not parse is read as text, its include() entries kept as placeholders.
  scope.files.forEach((file) => {
    const source = file.parsed.source;
    if (isUrlModule(file) && (file.parsed.ast.body as PyNode[]).length === 0 && source.trim() !== "") routes.push(...urlTextRoutes(source, file.entry.relativePath));
  });
  return dedupeRoutes(routes);
}

export const djangoScanner = pythonFrameworkScanner("django", "Django REST Framework", ["django", "djangorestframework"], scanDjangoProject);
