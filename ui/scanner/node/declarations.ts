import type { ClassDeclaration, Node, ObjectExpression } from "@babel/types";
import { identifierName, isFunctionExpression, memberPropertyName } from "./analysis";
import type { ParsedSource } from "./parse";
import { walkSource } from "./parse";

/**
 * The declarations of one file that body inference looks names up in, each
 * list in walk order. Built by one walk per file and kept with the parsed
 * file, so a lookup per route and name does not walk whole files again; the
 * lookups read the lists with the same later-replaces-earlier rules.
 */
export interface FileDeclarations {
  /** Initial values of variable declarators, by target name. */
  variableInits: Map<string, Node[]>;
  /** Function declarations, function-valued declarators, class methods and function-valued class properties, by name. */
  namedFunctions: Map<string, Node[]>;
  /** Function declarations, function expressions by their own name and function-valued declarators, by name. */
  handlerFunctions: Map<string, Node[]>;
  /** Functions reachable as an exported or assigned member, by member name. */
  exportedMembers: Map<string, Node[]>;
}

const cache = new WeakMap<ParsedSource, FileDeclarations>();

function push(map: Map<string, Node[]>, name: string | undefined, node: Node | null | undefined) {
  if (name === undefined || !node) return;
  const list = map.get(name);
  if (list) list.push(node);
  else map.set(name, [node]);
}

type ExportEvent = { name: string; fn: Node } | { className: string };

function objectMemberFunctions(object: ObjectExpression, into: ExportEvent[]) {
  for (const property of object.properties) {
    if (property.type === "ObjectProperty" && isFunctionExpression(property.value)) {
      const name = identifierName(property.key);
      if (name !== undefined) into.push({ name, fn: property.value });
    }
  }
}

export function declarationsOf(source: ParsedSource): FileDeclarations {
  const cached = cache.get(source);
  if (cached) return cached;
  const declarations: FileDeclarations = { variableInits: new Map(), namedFunctions: new Map(), handlerFunctions: new Map(), exportedMembers: new Map() };
  const classes = new Map<string, ClassDeclaration[]>();
  const exportEvents: ExportEvent[] = [];
  walkSource(source, {
    FunctionDeclaration(node) {
      if (node.type !== "FunctionDeclaration") return;
      push(declarations.namedFunctions, node.id?.name, node);
      push(declarations.handlerFunctions, node.id?.name, node);
    },
    FunctionExpression(node) {
      if (node.type === "FunctionExpression") push(declarations.handlerFunctions, node.id?.name, node);
    },
    VariableDeclarator(node) {
      if (node.type !== "VariableDeclarator") return;
      const name = identifierName(node.id);
      push(declarations.variableInits, name, node.init);
      if (isFunctionExpression(node.init)) {
        push(declarations.namedFunctions, name, node.init);
        push(declarations.handlerFunctions, name, node.init);
      }
    },
    ClassDeclaration(node) {
      if (node.type !== "ClassDeclaration" || !node.id) return;
      const list = classes.get(node.id.name);
      if (list) list.push(node);
      else classes.set(node.id.name, [node]);
    },
    ClassMethod(node) {
      if (node.type === "ClassMethod") push(declarations.namedFunctions, identifierName(node.key), node);
    },
    ClassProperty(node) {
      if (node.type === "ClassProperty" && isFunctionExpression(node.value)) push(declarations.namedFunctions, identifierName(node.key), node.value);
    },
    ExportDefaultDeclaration(node) {
      if (node.type !== "ExportDefaultDeclaration") return;
      const declaration = node.declaration;
      if (declaration.type === "ObjectExpression") objectMemberFunctions(declaration, exportEvents);
      else if (declaration.type === "NewExpression" && declaration.callee.type === "Identifier") exportEvents.push({ className: declaration.callee.name });
    },
    AssignmentExpression(node) {
      if (node.type !== "AssignmentExpression" || node.left.type !== "MemberExpression") return;
      const left = node.left;
      if (identifierName(left.object) === "module" && memberPropertyName(left) === "exports" && node.right.type === "ObjectExpression") {
        objectMemberFunctions(node.right, exportEvents);
      } else if (isFunctionExpression(node.right)) {
        const name = memberPropertyName(left);
        if (name !== undefined) exportEvents.push({ name, fn: node.right });
      }
    },
  });
  for (const event of exportEvents) {
    if ("fn" in event) {
      push(declarations.exportedMembers, event.name, event.fn);
      continue;
    }
    // An exported instance: the members of every class of that name, at the export's place.
    for (const klass of classes.get(event.className) ?? []) {
      for (const member of klass.body.body) {
        if (member.type === "ClassMethod") push(declarations.exportedMembers, identifierName(member.key), member);
        else if (member.type === "ClassProperty" && isFunctionExpression(member.value)) push(declarations.exportedMembers, identifierName(member.key), member.value);
      }
    }
  }
  cache.set(source, declarations);
  return declarations;
}
