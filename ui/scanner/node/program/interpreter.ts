import type { CallExpression, Class, Expression, LVal, NewExpression, Node, Statement } from "@babel/types";
import { expressionArguments, normalizeModulePath } from "../analysis";
import type { ParsedSource } from "../parse";
import { packageCall } from "./packages";
import type { ModuleTarget } from "./resolve";
import { RouterCalls } from "./routerCalls";
import type { ClassValue, FunctionLike, FunctionValue, ModuleRecord, ObjectValue, RouterNode, Value } from "./values";
import { Scope, Slot, UNDEFINED, UNKNOWN, objectValue, stringValue, textOf, truthiness } from "./values";

/** How a program is given its files: parsed on demand, by project-relative path. */
export interface ProgramFiles {
  parse(path: string): ParsedSource | undefined;
  resolve(specifier: string, importer: string): ModuleTarget;
  /** Project files below a project-relative folder, in the scan's order. */
  filesBelow(folder: string): string[];
}

/** A project-relative folder written as a string value (`__dirname`, `import.meta.dirname`), so path calls can join onto it. */
export const PROJECT_DIR_MARK = "\u0000project:";

const FUNCTION_TYPES = new Set(["ArrowFunctionExpression", "FunctionExpression", "FunctionDeclaration", "ClassMethod", "ClassPrivateMethod", "ObjectMethod"]);
export const isFunctionLike = (node: Node | null | undefined): node is FunctionLike => !!node && FUNCTION_TYPES.has(node.type);

const TRANSPARENT = new Set(["TSAsExpression", "TSNonNullExpression", "TSSatisfiesExpression", "TSTypeAssertion", "TypeCastExpression", "ParenthesizedExpression", "TSInstantiationExpression"]);

// Work limits: a program is read, never run, so every loop and call ends.
const MAX_DEPTH = 14;
const MAX_CALLS_PER_FUNCTION = 30;
const MAX_STEPS = 400_000;
const MAX_LOOP_ITEMS = 200;

/** Carries a function's returns while its body is read. */
interface Frame {
  returns: Value[];
}

/**
 * Reads a project's modules the way Node.js would load them, without running
 * anything: each module's top level once, functions when the program calls
 * them with the values it passes, so a router made in one file and mounted in
 * another is the same object. Values that depend on the running program (the
 * environment, a network answer) are unknown.
 */
export class Program {
  readonly modules = new Map<string, ModuleRecord>();
  readonly routers: RouterNode[] = [];
  /** Functions that were called (as opposed to merely defined). */
  readonly invoked = new WeakSet<Node>();
  /** Namespaces registered with @nestjs/config's registerAs, by name. */
  readonly configNamespaces = new Map<string, Value>();
  /**
   * Told of each method call on a value the analysis does not know (an
   * application from a framework factory it does not model, a service): a
   * scanner may answer it, or leave it unknown with undefined.
   */
  onUnknownMethod?: (name: string, node: CallExpression, scope: Scope) => Value | undefined;
  private readonly calls = new WeakMap<Node, number>();
  private readonly stack: Node[] = [];
  private steps = 0;
  readonly routerCalls: RouterCalls;

  constructor(readonly files: ProgramFiles) {
    this.routerCalls = new RouterCalls(this);
  }

  get exhausted(): boolean {
    return this.steps > MAX_STEPS;
  }

  newRouter(framework: RouterNode["framework"], origin: RouterNode["origin"], prefix = ""): RouterNode {
    const router: RouterNode = { id: this.routers.length, framework, prefix, origin, parents: [], routes: [] };
    this.routers.push(router);
    return router;
  }

  // ---- modules ----

  load(path: string): ModuleRecord | undefined {
    const known = this.modules.get(path);
    if (known) return known;
    const source = this.files.parse(path);
    if (!source) return undefined;
    const record: ModuleRecord = { path, source, scope: undefined as unknown as Scope, exports: objectValue(), stars: [], done: false };
    record.scope = new Scope(undefined, record, UNDEFINED);
    this.modules.set(path, record);
    const body = source.ast.program.body;
    this.bindImports(record, source.ast.program.body);
    this.hoist(body, record.scope);
    this.execStatements(body, record.scope, { returns: [] }, true);
    record.done = true;
    return record;
  }

  /** The value of an expression of a module, read after the module's top level. */
  evaluateIn(path: string, node: Node): Value {
    const record = this.load(path);
    return record ? this.evaluate(node, record.scope) : UNKNOWN;
  }

  private bindImports(record: ModuleRecord, body: Statement[]) {
    for (const statement of body) {
      if (statement.type !== "ImportDeclaration" || statement.importKind === "type") continue;
      const from = statement.source.value;
      for (const specifier of statement.specifiers) {
        const local = specifier.local.name;
        const imported =
          specifier.type === "ImportDefaultSpecifier"
            ? "default"
            : specifier.type === "ImportNamespaceSpecifier"
              ? "*"
              : specifier.imported.type === "Identifier"
                ? specifier.imported.name
                : specifier.imported.value;
        record.scope.names.set(local, new Slot(() => guessedPackage(local, this.importValue(from, record.path, imported), imported)));
      }
    }
  }

  /** What an import of `name` ("default", "*" or a named export) from a specifier gives. */
  importValue(specifier: string, importer: string, name: string): Value {
    const target = this.files.resolve(specifier, importer);
    if (!target) return UNKNOWN;
    if ("package" in target) return { kind: "package", name: target.package, member: name === "default" || name === "*" ? [] : [name] };
    const record = this.load(target.file);
    if (!record) return UNKNOWN;
    if (name === "*") return this.namespaceOf(record);
    return this.exportOf(record, name, new Set());
  }

  requireValue(specifier: string, importer: string): Value {
    const target = this.files.resolve(specifier, importer);
    if (!target) return UNKNOWN;
    if ("package" in target) return { kind: "package", name: target.package, member: [] };
    const record = this.load(target.file);
    return record ? (record.assigned ?? record.exports) : UNKNOWN;
  }

  private namespaceOf(record: ModuleRecord): Value {
    if (record.assigned && !record.exports.props.has("default") && !record.exports.lazy?.has("default")) {
      // A CommonJS module seen through an ES import: its exports, and itself as the default.
      const view = objectValue([["default", record.assigned]]);
      if (record.assigned.kind === "object") for (const [key, value] of record.assigned.props) view.props.set(key, value);
      return view;
    }
    return record.exports;
  }

  exportOf(record: ModuleRecord, name: string, seen: Set<string>): Value {
    if (seen.has(record.path)) return UNKNOWN;
    seen.add(record.path);
    const own = this.property(record.exports, name);
    if (own.kind !== "unknown") return own;
    if (record.assigned) {
      if (name === "default") return record.assigned;
      const member = this.property(record.assigned, name);
      if (member.kind !== "unknown") return member;
    }
    if (name !== "default") {
      for (const star of record.stars) {
        const other = this.load(star);
        const found = other ? this.exportOf(other, name, seen) : UNKNOWN;
        if (found.kind !== "unknown") return found;
      }
    }
    return UNKNOWN;
  }

  private setExport(record: ModuleRecord, name: string, value: Value | (() => Value)) {
    if (typeof value === "function") {
      record.exports.lazy ??= new Map();
      record.exports.lazy.set(name, value);
      record.exports.props.delete(name);
    } else {
      record.exports.props.set(name, value);
      record.exports.lazy?.delete(name);
    }
  }

  // ---- statements ----

  /** Function declarations are bound before the block runs; `let`, `const` and `var` read their value early if asked before their line. */
  private hoist(statements: readonly Statement[], scope: Scope) {
    for (const original of statements) {
      let statement: Node = original;
      if ((statement.type === "ExportNamedDeclaration" || statement.type === "ExportDefaultDeclaration") && statement.declaration) statement = statement.declaration;
      if (statement.type === "FunctionDeclaration" && statement.id) {
        scope.names.set(statement.id.name, Slot.of({ kind: "function", node: statement, scope }));
      } else if (statement.type === "ClassDeclaration" && statement.id) {
        const klass = statement;
        scope.names.set(klass.id!.name, new Slot(() => this.classValue(klass, scope)));
      } else if (statement.type === "VariableDeclaration") {
        for (const declarator of statement.declarations) {
          if (declarator.id.type !== "Identifier" || !declarator.init) continue;
          const init = declarator.init;
          scope.names.set(declarator.id.name, new Slot(() => this.evaluate(init, scope)));
        }
      } else if (statement.type === "TSEnumDeclaration") {
        const enumeration = statement;
        scope.names.set(enumeration.id.name, new Slot(() => this.enumValue(enumeration, scope)));
      }
    }
  }

  private execStatements(statements: readonly Statement[], scope: Scope, frame: Frame, topLevel = false) {
    for (const statement of statements) {
      if (this.exhausted) return;
      this.exec(statement, scope, frame);
      // Code after a plain return of the function's own body never runs.
      if (!topLevel && statement.type === "ReturnStatement") return;
    }
  }

  private block(statements: readonly Statement[], parent: Scope, frame: Frame) {
    const scope = new Scope(parent, parent.module, parent.thisValue);
    this.hoist(statements, scope);
    this.execStatements(statements, scope, frame);
  }

  private exec(node: Statement, scope: Scope, frame: Frame): void {
    this.steps++;
    const record = scope.module;
    switch (node.type) {
      case "ExpressionStatement":
        this.evaluate(node.expression, scope);
        return;
      case "VariableDeclaration":
        for (const declarator of node.declarations) {
          if (!declarator.init) {
            if (declarator.id.type === "Identifier" && !scope.names.has(declarator.id.name)) scope.names.set(declarator.id.name, Slot.of(UNDEFINED));
            continue;
          }
          const slot = declarator.id.type === "Identifier" ? scope.names.get(declarator.id.name) : undefined;
          let value = slot && slot.settled ? slot.get() : this.evaluate(declarator.init, scope);
          if (declarator.id.type === "Identifier" && isRequireCall(declarator.init)) value = guessedPackage(declarator.id.name, value, "default");
          this.bindPattern(declarator.id, value, scope);
        }
        return;
      case "ReturnStatement":
        frame.returns.push(node.argument ? this.evaluate(node.argument, scope) : UNDEFINED);
        return;
      case "IfStatement": {
        const test = truthiness(this.evaluate(node.test, scope));
        if (test !== false) this.exec(node.consequent, scope, frame);
        if (test !== true && node.alternate) this.exec(node.alternate, scope, frame);
        return;
      }
      case "BlockStatement":
        this.block(node.body, scope, frame);
        return;
      case "TryStatement":
        this.block(node.block.body, scope, frame);
        if (node.handler) {
          const handlerScope = new Scope(scope, record, scope.thisValue);
          if (node.handler.param) this.bindPattern(node.handler.param, UNKNOWN, handlerScope);
          this.block(node.handler.body.body, handlerScope, frame);
        }
        if (node.finalizer) this.block(node.finalizer.body, scope, frame);
        return;
      case "ForOfStatement":
      case "ForInStatement": {
        const iterated = this.evaluate(node.right, scope);
        const items =
          node.type === "ForOfStatement"
            ? iterated.kind === "array"
              ? iterated.items
              : [UNKNOWN]
            : iterated.kind === "object"
              ? [...iterated.props.keys()].map(stringValue)
              : [UNKNOWN];
        for (const item of items.slice(0, MAX_LOOP_ITEMS)) {
          const loopScope = new Scope(scope, record, scope.thisValue);
          const left = node.left;
          if (left.type === "VariableDeclaration") this.bindPattern(left.declarations[0].id, item, loopScope);
          else this.assign(left as LVal, item, loopScope);
          this.exec(node.body, loopScope, frame);
        }
        return;
      }
      case "ForStatement":
        if (node.init) {
          if (node.init.type === "VariableDeclaration") this.exec(node.init, scope, frame);
          else this.evaluate(node.init, scope);
        }
        this.exec(node.body, scope, frame);
        return;
      case "WhileStatement":
      case "DoWhileStatement":
        this.exec(node.body, scope, frame);
        return;
      case "SwitchStatement":
        this.evaluate(node.discriminant, scope);
        for (const branch of node.cases) this.block(branch.consequent, scope, frame);
        return;
      case "LabeledStatement":
        this.exec(node.body, scope, frame);
        return;
      case "ClassDeclaration":
        if (node.id) scope.lookup(node.id.name)?.get();
        return;
      case "ExportNamedDeclaration":
        this.execExportNamed(node, scope, frame);
        return;
      case "ExportDefaultDeclaration": {
        const declaration = node.declaration;
        if ((declaration.type === "FunctionDeclaration" || declaration.type === "ClassDeclaration") && declaration.id) {
          const name = declaration.id.name;
          this.setExport(record, "default", scope.lookup(name)?.get() ?? UNKNOWN);
        } else if (declaration.type === "FunctionDeclaration") {
          this.setExport(record, "default", { kind: "function", node: declaration, scope });
        } else if (declaration.type === "ClassDeclaration") {
          this.setExport(record, "default", this.classValue(declaration, scope));
        } else if (declaration.type !== "TSDeclareFunction") {
          this.setExport(record, "default", this.evaluate(declaration as Expression, scope));
        }
        return;
      }
      case "ExportAllDeclaration": {
        const target = this.files.resolve(node.source.value, record.path);
        if (target && "file" in target) record.stars.push(target.file);
        return;
      }
      case "TSExportAssignment":
        record.assigned = this.evaluate(node.expression, scope);
        return;
      default:
        return;
    }
  }

  private execExportNamed(node: Extract<Statement, { type: "ExportNamedDeclaration" }>, scope: Scope, frame: Frame) {
    const record = scope.module;
    if (node.exportKind === "type") return;
    const declaration = node.declaration;
    if (declaration) {
      this.exec(declaration, scope, frame);
      const names: string[] = [];
      if (declaration.type === "VariableDeclaration") {
        for (const declarator of declaration.declarations) names.push(...patternNames(declarator.id));
      } else if ((declaration.type === "FunctionDeclaration" || declaration.type === "ClassDeclaration" || declaration.type === "TSEnumDeclaration") && declaration.id) {
        names.push(declaration.id.name);
      }
      for (const name of names) this.setExport(record, name, () => scope.lookup(name)?.get() ?? UNKNOWN);
      return;
    }
    for (const specifier of node.specifiers) {
      const exported = specifier.exported.type === "Identifier" ? specifier.exported.name : specifier.exported.value;
      if (node.source) {
        const from = node.source.value;
        const imported = specifier.type === "ExportSpecifier" ? specifier.local.name : specifier.type === "ExportNamespaceSpecifier" ? "*" : "default";
        this.setExport(record, exported, () => this.importValue(from, record.path, imported));
      } else if (specifier.type === "ExportSpecifier") {
        const local = specifier.local.name;
        this.setExport(record, exported, () => scope.lookup(local)?.get() ?? UNKNOWN);
      }
    }
  }

  // ---- bindings ----

  bindPattern(pattern: Node, value: Value, scope: Scope): void {
    switch (pattern.type) {
      case "Identifier": {
        const slot = scope.names.get(pattern.name);
        if (slot) slot.set(value);
        else scope.names.set(pattern.name, Slot.of(value));
        return;
      }
      case "ObjectPattern":
        for (const property of pattern.properties) {
          if (property.type === "RestElement") {
            this.bindPattern(property.argument, UNKNOWN, scope);
            continue;
          }
          const key = this.propertyKey(property.key, property.computed, scope);
          this.bindPattern(property.value, key === undefined ? UNKNOWN : this.property(value, key), scope);
        }
        return;
      case "ArrayPattern":
        pattern.elements.forEach((element, index) => {
          if (!element) return;
          if (element.type === "RestElement") this.bindPattern(element.argument, UNKNOWN, scope);
          else this.bindPattern(element, value.kind === "array" ? (value.items[index] ?? UNDEFINED) : UNKNOWN, scope);
        });
        return;
      case "AssignmentPattern": {
        const missing = value.kind === "undefined" || value.kind === "unknown";
        this.bindPattern(pattern.left, missing ? this.evaluate(pattern.right, scope) : value, scope);
        return;
      }
      case "TSParameterProperty": {
        const parameter = pattern.parameter;
        this.bindPattern(parameter, value, scope);
        const name = parameter.type === "Identifier" ? parameter.name : parameter.left.type === "Identifier" ? parameter.left.name : undefined;
        if (name !== undefined && scope.thisValue?.kind === "object") scope.thisValue.props.set(name, value);
        return;
      }
      default:
        return;
    }
  }

  private assign(target: LVal | Node, value: Value, scope: Scope): void {
    if (target.type === "Identifier") {
      const slot = scope.lookup(target.name);
      if (slot) slot.set(value);
      else scope.module.scope.names.set(target.name, Slot.of(value));
      return;
    }
    if (target.type === "MemberExpression") {
      const record = scope.module;
      const key = this.propertyKey(target.property, target.computed, scope);
      if (key === undefined) return;
      if (isModuleExports(target)) {
        record.assigned = value;
        return;
      }
      const object = isModuleExports(target.object) || (target.object.type === "Identifier" && target.object.name === "exports" && !scope.lookup("exports"))
        ? (record.assigned ?? record.exports)
        : this.evaluate(target.object, scope);
      if (object.kind === "object") {
        object.props.set(key, value);
        object.lazy?.delete(key);
      } else if (object.kind === "class") object.statics.set(key, value);
      return;
    }
    this.bindPattern(target, value, scope);
  }

  propertyKey(key: Node, computed: boolean, scope: Scope): string | undefined {
    if (!computed && key.type === "Identifier") return key.name;
    if (key.type === "StringLiteral") return key.value;
    if (key.type === "NumericLiteral") return String(key.value);
    if (key.type === "PrivateName") return `#${key.id.name}`;
    return computed ? textOf(this.evaluate(key, scope)) : undefined;
  }

  property(value: Value, name: string): Value {
    switch (value.kind) {
      case "object": {
        const own = value.props.get(name);
        if (own) return own;
        const lazy = value.lazy?.get(name);
        if (lazy) return lazy();
        if (value.klass) return this.classMember(value.klass, name, value, false);
        return UNKNOWN;
      }
      case "class":
        return value.statics.get(name) ?? this.classMember(value, name, value, true);
      case "package":
        return { kind: "package", name: value.name, member: [...value.member, name] };
      case "array":
        return name === "length" ? { kind: "number", value: value.items.length } : UNKNOWN;
      default:
        return UNKNOWN;
    }
  }

  private classMember(klass: ClassValue, name: string, self: Value, isStatic: boolean): Value {
    for (let current: ClassValue | undefined = klass; current; current = this.superOf(current)) {
      for (const member of current.node.body.body) {
        if ((member.type === "ClassMethod" || member.type === "ClassPrivateMethod") && member.kind !== "constructor" && !!member.static === isStatic) {
          const key = member.type === "ClassPrivateMethod" ? `#${member.key.id.name}` : this.propertyKey(member.key, member.computed, current.scope);
          if (key === name) return { kind: "function", node: member, scope: current.scope, thisValue: self };
        }
      }
    }
    return UNKNOWN;
  }

  private superOf(klass: ClassValue): ClassValue | undefined {
    const parent = klass.node.superClass ? this.evaluate(klass.node.superClass, klass.scope) : undefined;
    return parent?.kind === "class" && parent !== klass ? parent : undefined;
  }

  private classValue(node: Class, scope: Scope): ClassValue {
    const klass: ClassValue = { kind: "class", node, scope, statics: new Map() };
    for (const member of node.body.body) {
      if (member.type === "ClassProperty" && member.static && member.value) {
        const key = this.propertyKey(member.key, member.computed, scope);
        if (key !== undefined) klass.statics.set(key, this.evaluate(member.value, new Scope(scope, scope.module, klass)));
      }
    }
    return klass;
  }

  private enumValue(node: Extract<Node, { type: "TSEnumDeclaration" }>, scope: Scope): Value {
    const members = objectValue();
    let next = 0;
    for (const member of node.members) {
      const key = member.id.type === "Identifier" ? member.id.name : member.id.value;
      const value = member.initializer ? this.evaluate(member.initializer, scope) : { kind: "number" as const, value: next };
      if (value.kind === "number") next = value.value + 1;
      members.props.set(key, value);
    }
    return members;
  }

  // ---- expressions ----

  evaluate(node: Node | null | undefined, scope: Scope): Value {
    if (!node) return UNDEFINED;
    this.steps++;
    if (this.exhausted) return UNKNOWN;
    if (TRANSPARENT.has(node.type)) return this.evaluate((node as { expression: Node }).expression, scope);
    switch (node.type) {
      case "StringLiteral":
        return stringValue(node.value);
      case "NumericLiteral":
        return { kind: "number", value: node.value };
      case "BooleanLiteral":
        return { kind: "boolean", value: node.value };
      case "NullLiteral":
        return UNDEFINED;
      case "TemplateLiteral": {
        let text = node.quasis[0]?.value.cooked ?? "";
        for (let index = 0; index < node.expressions.length; index++) {
          const part = textOf(this.evaluate(node.expressions[index], scope));
          if (part === undefined) return UNKNOWN;
          text += part + (node.quasis[index + 1]?.value.cooked ?? "");
        }
        return stringValue(text);
      }
      case "Identifier":
        return this.identifier(node.name, scope);
      case "ThisExpression":
        return scope.thisValue ?? UNKNOWN;
      case "MemberExpression":
      case "OptionalMemberExpression": {
        if (node.object.type === "MetaProperty") {
          const name = this.propertyKey(node.property, node.computed, scope);
          if (name === "dirname") return this.dirValue(scope.module.path);
          if (name === "url" || name === "filename") return stringValue(PROJECT_DIR_MARK + scope.module.path);
          return UNKNOWN;
        }
        if (isModuleExports(node)) return scope.module.assigned ?? scope.module.exports;
        const object = this.evaluate(node.object, scope);
        const key = this.propertyKey(node.property, node.computed, scope);
        return key === undefined ? UNKNOWN : this.property(object, key);
      }
      case "CallExpression":
      case "OptionalCallExpression":
        return this.call(node as CallExpression, scope);
      case "NewExpression":
        return this.construct(node, scope);
      case "ArrowFunctionExpression":
      case "FunctionExpression":
        return { kind: "function", node, scope };
      case "ClassExpression":
        return this.classValue(node, scope);
      case "ObjectExpression": {
        const object = objectValue();
        for (const property of node.properties) {
          if (property.type === "SpreadElement") {
            const spread = this.evaluate(property.argument, scope);
            if (spread.kind === "object") for (const [key, value] of spread.props) object.props.set(key, value);
            continue;
          }
          const key = this.propertyKey(property.key, property.computed, scope);
          if (key === undefined) continue;
          object.props.set(key, property.type === "ObjectMethod" ? { kind: "function", node: property, scope, thisValue: object } : this.evaluate(property.value, scope));
        }
        return object;
      }
      case "ArrayExpression": {
        const items: Value[] = [];
        for (const element of node.elements) {
          if (!element) items.push(UNDEFINED);
          else if (element.type === "SpreadElement") {
            const spread = this.evaluate(element.argument, scope);
            if (spread.kind === "array") items.push(...spread.items);
          } else items.push(this.evaluate(element, scope));
        }
        return { kind: "array", items };
      }
      case "AssignmentExpression": {
        const value = this.evaluate(node.right, scope);
        this.assign(node.left, value, scope);
        return value;
      }
      case "LogicalExpression": {
        const left = this.evaluate(node.left, scope);
        const known = truthiness(left);
        if (node.operator === "&&") {
          if (known === false) return left;
          const right = this.evaluate(node.right, scope);
          return known === true ? right : UNKNOWN;
        }
        if (node.operator === "??" ? left.kind !== "undefined" && left.kind !== "unknown" : known === true) return left;
        // A value missing until run time (an environment variable) falls back to the default written beside it.
        return this.evaluate(node.right, scope);
      }
      case "ConditionalExpression": {
        const test = truthiness(this.evaluate(node.test, scope));
        if (test === true) return this.evaluate(node.consequent, scope);
        if (test === false) return this.evaluate(node.alternate, scope);
        const yes = this.evaluate(node.consequent, scope);
        const no = this.evaluate(node.alternate, scope);
        return sameValue(yes, no) ? yes : UNKNOWN;
      }
      case "BinaryExpression":
        return this.binary(node, scope);
      case "UnaryExpression": {
        const argument = this.evaluate(node.argument, scope);
        if (node.operator === "!") {
          const known = truthiness(argument);
          return known === undefined ? UNKNOWN : { kind: "boolean", value: !known };
        }
        return node.operator === "void" ? UNDEFINED : UNKNOWN;
      }
      case "AwaitExpression":
        return this.evaluate(node.argument, scope);
      case "SequenceExpression": {
        let last: Value = UNDEFINED;
        for (const expression of node.expressions) last = this.evaluate(expression, scope);
        return last;
      }
      default:
        return UNKNOWN;
    }
  }

  private binary(node: Extract<Node, { type: "BinaryExpression" }>, scope: Scope): Value {
    if (node.left.type === "PrivateName") return UNKNOWN;
    const left = this.evaluate(node.left, scope);
    const right = this.evaluate(node.right, scope);
    const primitive = (value: Value) => value.kind === "string" || value.kind === "number" || value.kind === "boolean" || value.kind === "undefined";
    switch (node.operator) {
      case "+": {
        if (left.kind === "number" && right.kind === "number") return { kind: "number", value: left.value + right.value };
        const a = textOf(left);
        const b = textOf(right);
        return a !== undefined && b !== undefined ? stringValue(a + b) : UNKNOWN;
      }
      case "===":
      case "==":
      case "!==":
      case "!=": {
        if (!primitive(left) || !primitive(right)) return UNKNOWN;
        const equal = left.kind === right.kind && (left as { value?: unknown }).value === (right as { value?: unknown }).value;
        return { kind: "boolean", value: node.operator.startsWith("!") ? !equal : equal };
      }
      default:
        return UNKNOWN;
    }
  }

  private identifier(name: string, scope: Scope): Value {
    const slot = scope.lookup(name);
    if (slot) return slot.get();
    switch (name) {
      case "undefined":
        return UNDEFINED;
      case "__dirname":
        return this.dirValue(scope.module.path);
      case "__filename":
        return stringValue(PROJECT_DIR_MARK + scope.module.path);
      case "exports":
        return scope.module.assigned ?? scope.module.exports;
      case "Object":
      case "process":
        return { kind: "package", name: `global:${name}`, member: [] };
      default:
        return UNKNOWN;
    }
  }

  private dirValue(file: string): Value {
    const slash = file.lastIndexOf("/");
    return stringValue(PROJECT_DIR_MARK + (slash === -1 ? "" : file.slice(0, slash)));
  }

  // ---- calls ----

  argumentValues(node: CallExpression | NewExpression, scope: Scope): Value[] {
    return expressionArguments(node).map((argument) => this.evaluate(argument, scope));
  }

  private call(node: CallExpression, scope: Scope): Value {
    const callee = node.callee;
    if (callee.type === "Import") {
      const text = textOf(this.evaluate(node.arguments[0], scope));
      return text === undefined ? UNKNOWN : this.importValue(text, scope.module.path, "*");
    }
    if (callee.type === "Identifier" && callee.name === "require" && !scope.lookup("require")) {
      const text = textOf(this.evaluate(node.arguments[0], scope));
      return text === undefined ? UNKNOWN : this.requireValue(text, scope.module.path);
    }
    if (callee.type === "MemberExpression" || callee.type === "OptionalMemberExpression") {
      if (callee.object.type === "Super") return this.unknownCall(node, scope);
      const object = this.evaluate(callee.object, scope);
      const name = this.propertyKey(callee.property, callee.computed, scope);
      if (name === undefined) return this.unknownCall(node, scope);
      return this.methodCall(object, name, node, scope);
    }
    if (callee.type === "Super" || callee.type === "V8IntrinsicIdentifier") return this.unknownCall(node, scope);
    const target = this.evaluate(callee, scope);
    if (target.kind === "function") return this.callFunction(target, this.argumentValues(node, scope), undefined);
    if (target.kind === "package") return packageCall(this, target, node, scope, false) ?? this.unknownCall(node, scope);
    return this.unknownCall(node, scope);
  }

  private methodCall(object: Value, name: string, node: CallExpression, scope: Scope): Value {
    if (object.kind === "router" || object.kind === "chain") return this.routerCalls.call(object, name, node, scope);
    if (name === "then") {
      const callback = this.evaluate(expressionArguments(node)[0], scope);
      return callback.kind === "function" ? this.callFunction(callback, [object], undefined) : object;
    }
    if (name === "catch" || name === "finally") return object;
    if (object.kind === "array") {
      if (name === "forEach" || name === "map" || name === "flatMap") {
        const callback = this.evaluate(expressionArguments(node)[0], scope);
        if (callback.kind !== "function") return UNKNOWN;
        const results = object.items.slice(0, MAX_LOOP_ITEMS).map((item, index) => this.callFunction(callback, [item, { kind: "number", value: index }, object], undefined));
        return name === "forEach" ? UNDEFINED : { kind: "array", items: name === "flatMap" ? results.flatMap((item) => (item.kind === "array" ? item.items : [item])) : results };
      }
      if (name === "concat") {
        const items = [...object.items];
        for (const value of this.argumentValues(node, scope)) items.push(...(value.kind === "array" ? value.items : [value]));
        return { kind: "array", items };
      }
      return this.unknownCall(node, scope);
    }
    if (object.kind === "function") {
      if (name === "bind") {
        const [self] = this.argumentValues(node, scope);
        return { ...object, thisValue: self ?? UNDEFINED };
      }
      if (name === "call" || name === "apply") {
        const [self, ...rest] = this.argumentValues(node, scope);
        const args = name === "apply" ? (rest[0]?.kind === "array" ? rest[0].items : []) : rest;
        return this.callFunction(object, args, self);
      }
    }
    if (object.kind === "package") {
      const known = packageCall(this, { ...object, member: [...object.member, name] }, node, scope, false);
      if (known) return known;
    } else {
      const member = this.property(object, name);
      if (member.kind === "function") return this.callFunction(member, this.argumentValues(node, scope), object);
    }
    return this.onUnknownMethod?.(name, node, scope) ?? this.unknownCall(node, scope);
  }

  private construct(node: NewExpression, scope: Scope): Value {
    const target = this.evaluate(node.callee, scope);
    if (target.kind === "class") return this.instantiate(target, this.argumentValues(node, scope));
    if (target.kind === "package") return packageCall(this, target, node, scope, true) ?? this.unknownCall(node, scope);
    if (target.kind === "function") {
      const instance = objectValue();
      const returned = this.callFunction(target, this.argumentValues(node, scope), instance);
      return returned.kind === "object" || returned.kind === "router" ? returned : instance;
    }
    return this.unknownCall(node, scope);
  }

  instantiate(klass: ClassValue, args: Value[]): Value {
    const instance: ObjectValue = { kind: "object", props: new Map(), klass };
    this.initialise(klass, instance, args, 0);
    return instance;
  }

  private initialise(klass: ClassValue, instance: ObjectValue, args: Value[], depth: number) {
    if (depth > 8) return;
    const parent = this.superOf(klass);
    if (parent) this.initialise(parent, instance, args, depth + 1);
    const scope = new Scope(klass.scope, klass.scope.module, instance);
    for (const member of klass.node.body.body) {
      if (member.type !== "ClassProperty" || member.static || !member.value) continue;
      const key = this.propertyKey(member.key, member.computed, scope);
      if (key !== undefined) instance.props.set(key, this.evaluate(member.value, scope));
    }
    const constructor = klass.node.body.body.find((member) => member.type === "ClassMethod" && member.kind === "constructor");
    if (constructor) this.callFunction({ kind: "function", node: constructor as FunctionLike, scope: klass.scope }, args, instance);
  }

  /** A call the analysis knows nothing about: functions passed to it may still be called back, so their bodies are read. */
  unknownCall(node: CallExpression | NewExpression, scope: Scope): Value {
    for (const argument of expressionArguments(node)) {
      const value = this.evaluate(argument, scope);
      if (value.kind === "function") this.callFunction(value, [], undefined);
    }
    return UNKNOWN;
  }

  callFunction(fn: FunctionValue, args: Value[], thisValue: Value | undefined): Value {
    const node = fn.node;
    this.invoked.add(node);
    const count = (this.calls.get(node) ?? 0) + 1;
    this.calls.set(node, count);
    if (count > MAX_CALLS_PER_FUNCTION || this.stack.length >= MAX_DEPTH || this.stack.includes(node) || this.exhausted) return UNKNOWN;
    this.stack.push(node);
    try {
      const self = node.type === "ArrowFunctionExpression" ? fn.scope.thisValue : (fn.thisValue ?? thisValue);
      const scope = new Scope(fn.scope, fn.scope.module, self);
      node.params.forEach((param, index) => {
        if (param.type === "RestElement") this.bindPattern(param.argument, { kind: "array", items: args.slice(index) }, scope);
        else this.bindPattern(param, args[index] ?? UNDEFINED, scope);
      });
      const body = node.body;
      if (body.type !== "BlockStatement") return this.evaluate(body, scope);
      const frame: Frame = { returns: [] };
      this.hoist(body.body, scope);
      this.execStatements(body.body, scope, frame);
      return frame.returns.find((value) => value.kind !== "unknown" && value.kind !== "undefined") ?? frame.returns[0] ?? UNDEFINED;
    } finally {
      this.stack.pop();
    }
  }
}

// Framework packages by the name a program usually binds them to.
const PACKAGE_NAMES: Readonly<Record<string, string>> = { express: "express", koa: "koa", fastify: "fastify" };

/**
 * A module that cannot be read (outside the scanned folder, such as a
 * framework's own examples requiring "../..") bound to a framework's own name
 * is taken for that framework.
 */
function guessedPackage(local: string, value: Value, imported: string): Value {
  const name = PACKAGE_NAMES[local.toLowerCase()];
  return value.kind === "unknown" && name !== undefined && (imported === "default" || imported === "*") ? { kind: "package", name, member: [] } : value;
}

const isRequireCall = (node: Node) => node.type === "CallExpression" && node.callee.type === "Identifier" && node.callee.name === "require";

function isModuleExports(node: Node): boolean {
  return (
    node.type === "MemberExpression" &&
    node.object.type === "Identifier" &&
    node.object.name === "module" &&
    !node.computed &&
    node.property.type === "Identifier" &&
    node.property.name === "exports"
  );
}

function sameValue(a: Value, b: Value): boolean {
  if (a === b) return true;
  if ((a.kind === "string" && b.kind === "string") || (a.kind === "number" && b.kind === "number") || (a.kind === "boolean" && b.kind === "boolean")) return a.value === b.value;
  return false;
}

/** The names a declaration pattern binds. */
export function patternNames(pattern: Node): string[] {
  switch (pattern.type) {
    case "Identifier":
      return [pattern.name];
    case "ObjectPattern":
      return pattern.properties.flatMap((property) => patternNames(property.type === "RestElement" ? property.argument : property.value));
    case "ArrayPattern":
      return pattern.elements.flatMap((element) => (element ? patternNames(element) : []));
    case "AssignmentPattern":
      return patternNames(pattern.left);
    case "RestElement":
      return patternNames(pattern.argument);
    default:
      return [];
  }
}

/** Joins path parts onto a project folder written with `PROJECT_DIR_MARK`; none when a part is unknown or the first is no project folder. */
export function joinProjectDir(parts: readonly Value[]): Value {
  const texts = parts.map(textOf);
  if (texts.some((text) => text === undefined) || !texts[0]?.startsWith(PROJECT_DIR_MARK)) return UNKNOWN;
  let joined = texts[0].slice(PROJECT_DIR_MARK.length);
  for (const text of texts.slice(1) as string[]) joined = text.startsWith("/") ? text : `${joined}/${text}`;
  return stringValue(PROJECT_DIR_MARK + normalizeModulePath(joined));
}
