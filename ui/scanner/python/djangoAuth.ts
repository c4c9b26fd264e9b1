// The authentication a Django or REST framework view demands, per route:
// its permission and authentication classes (its own, its bases', or the
// project's REST_FRAMEWORK defaults), login_required and its mixin.
import type { EndpointAuth } from "../core";
import type { ModuleScope } from "./modules";
import { dottedName, literalValue } from "./pyast";
import type { PyNode } from "./pyast";

export interface DjangoDefaults {
  permissionClasses: string[];
  authenticationClasses: string[];
}

/** What guards one handler. */
export interface ViewGuards {
  permissionClasses?: PyNode;
  authenticationClasses?: PyNode;
  decorators: PyNode[];
  bases?: string[];
}

// The REST framework's own defaults.
const FRAMEWORK_DEFAULTS: DjangoDefaults = { permissionClasses: ["AllowAny"], authenticationClasses: ["SessionAuthentication", "BasicAuthentication"] };
const SAFE_METHODS = new Set(["GET", "HEAD", "OPTIONS"]);

const lastPart = (name: string) => name.slice(name.lastIndexOf(".") + 1);

/** The class names a permission_classes or authentication_classes value lists. */
function classNames(node: PyNode | undefined): string[] | undefined {
  if (!node) return undefined;
  if (node._type !== "List" && node._type !== "Tuple") return undefined;
  return (node.elts as PyNode[]).map((element) => dottedName(element._type === "BinOp" ? (element.left as PyNode) : element) ?? "").filter((name) => name !== "").map(lastPart);
}

/** The REST_FRAMEWORK defaults a settings module writes, or the framework's own. */
export function djangoDefaults(scope: ModuleScope): DjangoDefaults {
  const defaults = { ...FRAMEWORK_DEFAULTS };
  for (const file of scope.files) {
    for (const statement of file.parsed.ast.body as PyNode[]) {
      if (statement._type !== "Assign") continue;
      const target = (statement.targets as PyNode[])[0];
      if (target?._type !== "Name" || target.id !== "REST_FRAMEWORK" || (statement.value as PyNode)._type !== "Dict") continue;
      const dict = statement.value as PyNode;
      (dict.keys as (PyNode | null)[]).forEach((key, index) => {
        const name = key ? literalValue(key) : undefined;
        const value = literalValue((dict.values as PyNode[])[index]);
        const listed = Array.isArray(value) ? value.filter((item): item is string => typeof item === "string").map(lastPart) : undefined;
        if (!listed) return;
        if (name === "DEFAULT_PERMISSION_CLASSES") defaults.permissionClasses = listed;
        if (name === "DEFAULT_AUTHENTICATION_CLASSES") defaults.authenticationClasses = listed;
      });
    }
  }
  return defaults;
}

/** The kind of credential an authentication class takes, by its name. */
function authenticationKind(name: string): EndpointAuth {
  if (/JWT|Jwt/.test(name)) return { type: "bearer", scheme: "Bearer", middleware: [name], required: true };
  if (/Token/.test(name)) return { type: "bearer", scheme: "Token", middleware: [name], required: true };
  if (/Session/.test(name)) return { type: "session", middleware: [name], required: true };
  if (/Basic/.test(name)) return { type: "basic", middleware: [name], required: true };
  if (/OAuth/.test(name)) return { type: "oauth2", scheme: "Bearer", middleware: [name], required: true };
  return { type: "custom", middleware: [name], required: true };
}

const decoratorName = (decorator: PyNode) => lastPart((decorator._type === "Call" ? dottedName(decorator.func as PyNode) : dottedName(decorator)) ?? "");
const decoratorList = (decorators: PyNode[], name: string) => {
  const found = decorators.find((decorator) => decorator._type === "Call" && decoratorName(decorator) === name);
  return found ? classNames((found.args as PyNode[])[0]) : undefined;
};

/**
 * The authentication of one route: none when its permissions let anyone in
 * (AllowAny, or IsAuthenticatedOrReadOnly for a reading method), else the
 * first authentication class that applies to it.
 */
export function djangoAuthentication(defaults: DjangoDefaults, guards: ViewGuards, method: string): EndpointAuth | undefined {
  const decorators = guards.decorators;
  if (decorators.some((decorator) => /^(login_required|staff_member_required|permission_required|user_passes_test)$/.test(decoratorName(decorator)))) {
    return { type: "session", middleware: [decorators.map(decoratorName).find((name) => /required|passes/.test(name))!], required: true };
  }
  if (guards.bases?.some((base) => base === "LoginRequiredMixin" || base === "PermissionRequiredMixin")) return { type: "session", middleware: ["LoginRequiredMixin"], required: true };
  const permissions = decoratorList(decorators, "permission_classes") ?? classNames(guards.permissionClasses) ?? defaults.permissionClasses;
  const open = permissions.length === 0 || permissions.every((name) => name === "AllowAny" || (name === "IsAuthenticatedOrReadOnly" && SAFE_METHODS.has(method.toUpperCase())));
  if (open) return undefined;
  const authentication = decoratorList(decorators, "authentication_classes") ?? classNames(guards.authenticationClasses) ?? defaults.authenticationClasses;
  if (authentication.length === 0) return undefined;
  return { ...authenticationKind(authentication[0]), middleware: [...permissions, ...authentication] };
}
