// What guards one route: the decorators on its handler and the auth objects
// they name, read per route rather than per file, so a registration route
// beside token-guarded ones keeps no authentication.
import type { EndpointAuth } from "../core";
import { inferPythonAuthentication } from "./infer";
import type { ModuleScope } from "./modules";
import { callName, dottedName, keywordArgument, stringLiteral, walkPythonAst } from "./pyast";
import type { PyNode } from "./pyast";

/** The auth objects a project makes (flask-httpauth's HTTPBasicAuth() and its kin), by variable name. */
export type GuardObjects = Map<string, EndpointAuth>;

export function collectGuardObjects(scope: ModuleScope): GuardObjects {
  const guards: GuardObjects = new Map();
  const pending: Array<{ variable: string; first: string }> = [];
  for (const file of scope.files) {
    walkPythonAst(file.parsed.ast, (node) => {
      if (node._type !== "Assign" || (node.value as PyNode)._type !== "Call") return;
      const target = (node.targets as PyNode[]).find((candidate) => candidate._type === "Name");
      if (!target) return;
      const call = node.value as PyNode;
      const callee = callName(call) ?? "";
      const variable = target.id as string;
      if (/(^|\.)HTTPBasicAuth$/.test(callee)) guards.set(variable, { type: "basic", middleware: [variable], required: true });
      else if (/(^|\.)HTTPTokenAuth$/.test(callee)) {
        const scheme = stringLiteral(keywordArgument(call, "scheme")) ?? stringLiteral((call.args as PyNode[])[0]) ?? "Bearer";
        guards.set(variable, { type: "bearer", scheme, middleware: [variable], required: true });
      } else if (/(^|\.)HTTPDigestAuth$/.test(callee)) guards.set(variable, { type: "custom", middleware: [variable], required: true });
      else if (/(^|\.)MultiAuth$/.test(callee)) {
        const first = dottedName((call.args as PyNode[])[0]);
        if (first !== undefined) pending.push({ variable, first });
      }
    });
  }
  for (const { variable, first } of pending) {
    const guard = guards.get(first);
    if (guard) guards.set(variable, { ...guard, middleware: [variable] });
  }
  return guards;
}

const decoratorName = (decorator: PyNode) => (decorator._type === "Call" ? dottedName(decorator.func as PyNode) : dottedName(decorator));

/** The guard one decorator stands for, if it is one. */
export function decoratorGuard(decorator: PyNode, guards: GuardObjects): EndpointAuth | undefined {
  const name = decoratorName(decorator);
  if (name === undefined) return undefined;
  const dot = name.lastIndexOf(".");
  const owner = dot === -1 ? "" : name.slice(0, dot);
  const last = name.slice(dot + 1);
  const guard = guards.get(owner);
  if (guard && (last === "login_required" || last === "verify_password" || last === "verify_token")) return guard;
  if (last === "login_required" || last === "fresh_login_required") return { type: "session", middleware: [name], required: true };
  if (/^(?:fresh_)?jwt_required$|^jwt_refresh_token_required$/.test(last)) return { type: "bearer", scheme: "JWT", middleware: [name], required: true };
  if (/^(?:token|auth|login|jwt)_required$|^requires_auth$/.test(last)) return { type: "bearer", middleware: [name], required: true };
  return undefined;
}

/** The authentication of one handler: its own guard decorators, then the rules of the text of its definition alone. */
export function handlerAuthentication(decorators: readonly PyNode[], definition: string, guards: GuardObjects): EndpointAuth | undefined {
  for (const decorator of decorators) {
    const guard = decoratorGuard(decorator, guards);
    if (guard) return guard;
  }
  // The decorators were read above: a guard object's own `login_required` is no session login.
  const unguarded = [...guards.keys()].reduce((text, name) => text.replaceAll(`${name}.login_required`, ""), definition);
  return inferPythonAuthentication(unguarded);
}
