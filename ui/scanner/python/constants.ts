// Texts a route's prefix or path is written with when it is no literal: a
// module constant, an imported one, an f-string or sum of them, or a default
// of a settings class read through its instance (settings.API_V1_STR). Only
// the syntax tree is read; nothing is evaluated by running it.
import type { ModuleScope } from "./modules";
import { dottedName, literalValue, walkPythonAst } from "./pyast";
import type { PyNode } from "./pyast";

/** A definition a name stands for: an expression, a class, a function, or a whole module. */
export interface Definition {
  file: number;
  node: PyNode;
}

const MAX_DEPTH = 24;
const SETTINGS_WORDS = /Settings|Config/;

function assignedNames(statement: PyNode): string[] {
  if (statement._type === "Assign") return (statement.targets as PyNode[]).filter((target) => target._type === "Name").map((target) => target.id as string);
  if (statement._type === "AnnAssign" && (statement.target as PyNode)._type === "Name" && statement.value) return [(statement.target as PyNode).id as string];
  return [];
}

/** What each name of a body stands for, the last definition winning, as it would after the body ran. */
function bodyDefinitions(body: PyNode[], file: number): Map<string, Definition> {
  const names = new Map<string, Definition>();
  for (const statement of body) {
    if (statement._type === "ClassDef" || statement._type === "FunctionDef" || statement._type === "AsyncFunctionDef") names.set(statement.name as string, { file, node: statement });
    for (const name of assignedNames(statement)) names.set(name, { file, node: statement.value as PyNode });
  }
  return names;
}

export class ConstantResolver {
  // Each file's tables are made when a name of that file is first asked for: most files are never asked.
  private readonly topLevel = new Map<number, Map<string, Definition>>();
  private readonly anywhere = new Map<number, Map<string, Definition>>();
  private settingsAttributes: Map<string, Definition> | undefined;

  constructor(private readonly scope: ModuleScope) {}

  private topLevelOf(file: number): Map<string, Definition> {
    let names = this.topLevel.get(file);
    if (!names) this.topLevel.set(file, (names = bodyDefinitions(this.scope.files[file].parsed.ast.body as PyNode[], file)));
    return names;
  }

  // Names assigned inside functions too (settings = get_settings() in a factory), the first assignment kept.
  private anywhereOf(file: number): Map<string, Definition> {
    let names = this.anywhere.get(file);
    if (names) return names;
    const found = new Map<string, Definition>();
    walkPythonAst(this.scope.files[file].parsed.ast, (node) => {
      for (const name of assignedNames(node)) if (!found.has(name)) found.set(name, { file, node: node.value as PyNode });
    });
    this.anywhere.set(file, found);
    return found;
  }

  /** The text an expression of a file stands for, or undefined when it cannot be told from the sources. */
  text(file: number, node: PyNode | null | undefined): string | undefined {
    return this.textOf(file, node, 0);
  }

  private textOf(file: number, node: PyNode | null | undefined, depth: number): string | undefined {
    if (!node || depth > MAX_DEPTH) return undefined;
    switch (node._type) {
      case "Constant":
        return typeof node.value === "string" ? node.value : undefined;
      case "JoinedStr": {
        let text = "";
        for (const part of node.values as PyNode[]) {
          const value = part._type === "FormattedValue" ? this.textOf(file, part.value as PyNode, depth + 1) : this.textOf(file, part, depth + 1);
          if (value === undefined) return undefined;
          text += value;
        }
        return text;
      }
      case "BinOp": {
        if ((node.op as PyNode)._type !== "Add") return undefined;
        const left = this.textOf(file, node.left as PyNode, depth + 1);
        const right = left === undefined ? undefined : this.textOf(file, node.right as PyNode, depth + 1);
        return left === undefined || right === undefined ? undefined : left + right;
      }
      case "Call": {
        // A field with a default: Field("/api/v1", env=...) or Field(default=...).
        const callee = dottedName(node.func as PyNode) ?? "";
        if (!/(^|\.)Field$/.test(callee)) return undefined;
        const keyword = (node.keywords as PyNode[]).find((entry) => entry.arg === "default");
        return this.textOf(file, (keyword?.value as PyNode) ?? (node.args as PyNode[])[0], depth + 1);
      }
      case "Name":
      case "Attribute": {
        const found = this.definitionOf(file, node, depth + 1);
        if (found && found.node._type !== "ClassDef" && !found.node._type.endsWith("FunctionDef") && found.node._type !== "Module") return this.textOf(found.file, found.node, depth + 1);
        if (node._type === "Attribute") return this.settingsDefault(node.attr as string, depth + 1);
        return undefined;
      }
      default: {
        const literal = literalValue(node);
        return typeof literal === "string" ? literal : undefined;
      }
    }
  }

  /** What a name or dotted name of a file stands for, through its imports. */
  definition(file: number, node: PyNode): Definition | undefined {
    return this.definitionOf(file, node, 0);
  }

  /** An attribute of a class of the project, looked up in the class and then in its project bases. */
  attribute(classDef: Definition, attribute: string): Definition | undefined {
    return this.classAttribute(classDef, attribute, 0);
  }

  private definitionOf(file: number, node: PyNode, depth: number): Definition | undefined {
    if (depth > MAX_DEPTH) return undefined;
    if (node._type === "Name") return this.nameIn(file, node.id as string, depth + 1);
    if (node._type !== "Attribute") return undefined;
    const owner = this.definitionOf(file, node.value as PyNode, depth + 1);
    if (!owner) return undefined;
    const attribute = node.attr as string;
    if (owner.node._type === "Module") return this.nameIn(owner.file, attribute, depth + 1);
    const classDef = owner.node._type === "ClassDef" ? owner : this.instanceClass(owner, depth + 1);
    return classDef ? this.classAttribute(classDef, attribute, depth + 1) : undefined;
  }

  private nameIn(file: number, name: string, depth: number): Definition | undefined {
    const own = this.topLevelOf(file).get(name);
    if (own) return own;
    const imported = this.scope.importOf(file, name);
    if (!imported) return this.anywhereOf(file).get(name);
    if ("name" in imported) {
      const module = this.scope.fileOfModule(imported.module);
      const inModule = module === undefined || depth > MAX_DEPTH ? undefined : this.nameIn(module, imported.name, depth + 1);
      if (inModule) return inModule;
      const submodule = this.scope.fileOfModule(`${imported.module}.${imported.name}`);
      return submodule === undefined ? undefined : this.moduleDefinition(submodule);
    }
    const module = this.scope.fileOfModule(imported.module);
    return module === undefined ? undefined : this.moduleDefinition(module);
  }

  private moduleDefinition(file: number): Definition {
    return { file, node: this.scope.files[file].parsed.ast };
  }

  /** The class of an instance: Settings(), or a function whose result is one (get_settings() annotated or returning Settings()). */
  private instanceClass(value: Definition, depth: number): Definition | undefined {
    if (depth > MAX_DEPTH || value.node._type !== "Call") return undefined;
    const callee = this.definitionOf(value.file, value.node.func as PyNode, depth + 1);
    if (!callee) return undefined;
    if (callee.node._type === "ClassDef") return callee;
    if (!callee.node._type.endsWith("FunctionDef")) return undefined;
    const returns = callee.node.returns as PyNode | null | undefined;
    const annotated = returns ? this.definitionOf(callee.file, returns, depth + 1) : undefined;
    if (annotated?.node._type === "ClassDef") return annotated;
    let found: Definition | undefined;
    walkPythonAst(callee.node, (node) => {
      if (found || node._type !== "Return" || !node.value) return;
      const returned = node.value as PyNode;
      found = returned._type === "Call" ? this.instanceClass({ file: callee.file, node: returned }, depth + 1) : undefined;
    });
    return found;
  }

  /** An attribute's value in a class body, or in one of its bases that the project defines. */
  private classAttribute(classDef: Definition, attribute: string, depth: number): Definition | undefined {
    if (depth > MAX_DEPTH) return undefined;
    const own = bodyDefinitions(classDef.node.body as PyNode[], classDef.file).get(attribute);
    if (own) return own;
    for (const base of classDef.node.bases as PyNode[]) {
      const baseClass = this.definitionOf(classDef.file, base, depth + 1);
      if (baseClass?.node._type !== "ClassDef") continue;
      const inherited = this.classAttribute(baseClass, attribute, depth + 1);
      if (inherited) return inherited;
    }
    return undefined;
  }

  /**
   * The default an attribute has in the project's settings classes, when
   * the object it is read from cannot be followed (a settings object built
   * by a factory through a table of environments, say).
   */
  private settingsDefault(attribute: string, depth: number): string | undefined {
    if (!this.settingsAttributes) {
      const attributes = new Map<string, Definition>();
      this.scope.files.forEach((file, index) => {
        walkPythonAst(file.parsed.ast, (node) => {
          if (node._type !== "ClassDef") return;
          const bases = (node.bases as PyNode[]).map((base) => dottedName(base) ?? "").join(" ");
          if (!SETTINGS_WORDS.test(`${node.name as string} ${bases}`)) return;
          for (const [name, definition] of bodyDefinitions(node.body as PyNode[], index)) if (!attributes.has(name)) attributes.set(name, definition);
        });
      });
      this.settingsAttributes = attributes;
    }
    const found = this.settingsAttributes.get(attribute);
    return found ? this.textOf(found.file, found.node, depth + 1) : undefined;
  }
}
