// Python sources as the syntax tree of Python's own `ast` module, built from
// tree-sitter-python's concrete tree. Only the shape is read: nothing of a
// scanned file is ever evaluated.
import type { Parser, Tree } from "web-tree-sitter";
import { ConcreteTree, Lines } from "./concreteTree";
import type { CursorWalk, TsNode } from "./concreteTree";

/** A node of the tree: its `ast` class name in `_type`, its fields under their `ast` names. */
export interface PyNode {
  _type: string;
  lineno?: number;
  col_offset?: number;
  [field: string]: unknown;
}

/** The fields of each kind in the order Python's `ast` module declares them; the walk follows it. */
export const PY_FIELDS: Readonly<Record<string, readonly string[]>> = {
  Module: ["body"],
  FunctionDef: ["name", "args", "body", "decorator_list", "returns"],
  AsyncFunctionDef: ["name", "args", "body", "decorator_list", "returns"],
  ClassDef: ["name", "bases", "keywords", "body", "decorator_list"],
  Return: ["value"],
  Delete: ["targets"],
  Assign: ["targets", "value"],
  AugAssign: ["target", "op", "value"],
  AnnAssign: ["target", "annotation", "value"],
  For: ["target", "iter", "body", "orelse"],
  AsyncFor: ["target", "iter", "body", "orelse"],
  While: ["test", "body", "orelse"],
  If: ["test", "body", "orelse"],
  With: ["items", "body"],
  AsyncWith: ["items", "body"],
  Match: ["subject", "cases"],
  Raise: ["exc", "cause"],
  Try: ["body", "handlers", "orelse", "finalbody"],
  Assert: ["test", "msg"],
  Import: ["names"],
  ImportFrom: ["module", "names", "level"],
  Global: ["names"],
  Nonlocal: ["names"],
  Expr: ["value"],
  Pass: [],
  Break: [],
  Continue: [],
  BoolOp: ["op", "values"],
  NamedExpr: ["target", "value"],
  BinOp: ["left", "op", "right"],
  UnaryOp: ["op", "operand"],
  Lambda: ["args", "body"],
  IfExp: ["test", "body", "orelse"],
  Dict: ["keys", "values"],
  Set: ["elts"],
  ListComp: ["elt", "generators"],
  SetComp: ["elt", "generators"],
  DictComp: ["key", "value", "generators"],
  GeneratorExp: ["elt", "generators"],
  Await: ["value"],
  Yield: ["value"],
  YieldFrom: ["value"],
  Compare: ["left", "ops", "comparators"],
  Call: ["func", "args", "keywords"],
  FormattedValue: ["value", "conversion", "format_spec"],
  JoinedStr: ["values"],
  Constant: ["value"],
  Attribute: ["value", "attr"],
  Subscript: ["value", "slice"],
  Starred: ["value"],
  Name: ["id"],
  List: ["elts"],
  Tuple: ["elts"],
  Slice: ["lower", "upper", "step"],
  comprehension: ["target", "iter", "ifs"],
  ExceptHandler: ["type", "name", "body"],
  arguments: ["posonlyargs", "args", "vararg", "kwonlyargs", "kw_defaults", "kwarg", "defaults"],
  arg: ["arg", "annotation"],
  keyword: ["arg", "value"],
  alias: ["name", "asname"],
  withitem: ["context_expr", "optional_vars"],
  match_case: ["pattern", "guard", "body"],
  // A construct the adapter does not model: its parts, in source order.
  Unknown: ["children"],
};

/** Thrown while converting a tree that Python itself would reject. */
class PythonSyntaxError extends Error {}

const BINARY_OPERATORS: Record<string, string> = {
  "+": "Add", "-": "Sub", "*": "Mult", "@": "MatMult", "/": "Div", "%": "Mod", "**": "Pow",
  "<<": "LShift", ">>": "RShift", "|": "BitOr", "^": "BitXor", "&": "BitAnd", "//": "FloorDiv",
};
const UNARY_OPERATORS: Record<string, string> = { "-": "USub", "+": "UAdd", "~": "Invert" };
const COMPARE_OPERATORS: Record<string, string> = {
  "==": "Eq", "!=": "NotEq", "<": "Lt", "<=": "LtE", ">": "Gt", ">=": "GtE", in: "In", "not in": "NotIn", is: "Is", "is not": "IsNot", "<>": "NotEq",
};

/** Converts one tree-sitter tree of a file; columns are counted in UTF-8 bytes, as `ast` counts them. */
class Converter {
  private readonly asciiLines: boolean[] = [];
  private readonly source: string;
  private readonly lineStarts: readonly number[];

  constructor(lines: Lines) {
    this.source = lines.source;
    this.lineStarts = lines.starts;
  }

  private column(row: number, column: number): number {
    let ascii = this.asciiLines[row];
    const start = this.lineStarts[row] ?? 0;
    if (ascii === undefined) {
      const end = this.lineStarts[row + 1] ?? this.source.length;
      ascii = !/[^\x00-\x7f]/.test(this.source.slice(start, end));
      this.asciiLines[row] = ascii;
    }
    if (ascii) return column;
    return new TextEncoder().encode(this.source.slice(start, start + column)).length;
  }

  private node(type: string, at: TsNode, fields: Record<string, unknown>): PyNode {
    const row = at.startRow;
    return { _type: type, lineno: row + 1, col_offset: this.column(row, at.startColumn), ...fields };
  }

  module(root: TsNode): PyNode {
    return { _type: "Module", body: this.block(root) };
  }

  private block(node: TsNode | null): PyNode[] {
    if (!node) return [];
    const statements: PyNode[] = [];
    let column = node.type === "module" ? 0 : -1;
    let lastRow = -1;
    for (const child of node.namedChildren) {
      if (!child || child.type === "comment") continue;
      // Every statement that begins a line of a block starts at the block's column; the parser lets a stray indent through.
      if (child.startRow > lastRow) {
        if (column === -1) column = child.startColumn;
        else if (child.startColumn !== column) throw new PythonSyntaxError("unexpected indent");
      }
      lastRow = child.endRow;
      statements.push(...this.statement(child));
    }
    return statements;
  }

  private statement(node: TsNode): PyNode[] {
    switch (node.type) {
      case "expression_statement": {
        // "a; b" on one line are two statements; a bare "a, b" is one tuple.
        const parts = node.namedChildren.filter((child): child is TsNode => child !== null && child.type !== "comment");
        if (parts.length === 1) return [this.simpleStatement(parts[0], node)];
        return [this.node("Expr", node, { value: this.node("Tuple", node, { elts: parts.map((part) => this.expression(part)) }) })];
      }
      case "decorated_definition": {
        const definition = node.childForFieldName("definition");
        if (!definition) return [];
        const decorators = node.namedChildren
          .filter((child): child is TsNode => child?.type === "decorator")
          .map((decorator) => this.expression(decorator.namedChildren.find((child) => child?.type !== "comment") ?? null));
        return [definition.type === "class_definition" ? this.classDef(definition, decorators, node) : this.functionDef(definition, decorators, node)];
      }
      case "function_definition":
        return [this.functionDef(node, [], node)];
      case "class_definition":
        return [this.classDef(node, [], node)];
      case "return_statement":
        return [this.node("Return", node, { value: this.optionalExpressionList(node.namedChildren) })];
      case "pass_statement":
        return [this.node("Pass", node, {})];
      case "break_statement":
        return [this.node("Break", node, {})];
      case "continue_statement":
        return [this.node("Continue", node, {})];
      case "delete_statement":
        return [this.node("Delete", node, { targets: this.listOf(node.namedChildren[0] ?? null) })];
      case "raise_statement":
        return [this.node("Raise", node, { exc: this.optional(node.namedChildren[0] ?? null), cause: this.optional(node.childForFieldName("cause")) })];
      case "assert_statement": {
        const parts = this.named(node);
        return [this.node("Assert", node, { test: this.expression(parts[0] ?? null), msg: this.optional(parts[1] ?? null) })];
      }
      case "global_statement":
      case "nonlocal_statement":
        return [this.node(node.type === "global_statement" ? "Global" : "Nonlocal", node, { names: this.named(node).map((name) => name.text) })];
      case "import_statement":
        return [this.node("Import", node, { names: this.named(node).map((name) => this.alias(name)) })];
      case "import_from_statement":
      case "future_import_statement":
        return [this.importFrom(node)];
      case "if_statement":
        return [this.ifStatement(node)];
      case "for_statement":
        return [
          this.node(this.isAsync(node) ? "AsyncFor" : "For", node, {
            target: this.target(node.childForFieldName("left")),
            iter: this.expressionList(node.childForFieldName("right")),
            body: this.block(node.childForFieldName("body")),
            orelse: this.block(node.childForFieldName("alternative")?.childForFieldName("body") ?? null),
          }),
        ];
      case "while_statement":
        return [
          this.node("While", node, {
            test: this.expression(node.childForFieldName("condition")),
            body: this.block(node.childForFieldName("body")),
            orelse: this.block(node.childForFieldName("alternative")?.childForFieldName("body") ?? null),
          }),
        ];
      case "with_statement":
        return [this.withStatement(node)];
      case "try_statement":
        return [this.tryStatement(node)];
      case "match_statement":
        return [this.node("Match", node, { subject: this.expression(node.childForFieldName("subject")), cases: this.matchCases(node) })];
      case "print_statement":
      case "exec_statement":
        // Python 2 statements: Python 3 rejects them.
        throw new PythonSyntaxError(node.type);
      default:
        return [this.node("Unknown", node, { children: this.named(node).map((child) => this.expression(child)) })];
    }
  }

  private simpleStatement(part: TsNode, statement: TsNode): PyNode {
    switch (part.type) {
      case "assignment":
        return this.assignment(part, statement);
      case "augmented_assignment": {
        const operator = part.childForFieldName("operator")?.text ?? "";
        return this.node("AugAssign", part, {
          target: this.target(part.childForFieldName("left")),
          op: { _type: BINARY_OPERATORS[operator.slice(0, -1)] ?? "Unknown" },
          value: this.expressionList(part.childForFieldName("right")),
        });
      }
      default:
        return this.node("Expr", part, { value: this.expressionList(part) });
    }
  }

  private assignment(node: TsNode, _statement: TsNode): PyNode {
    const annotation = node.childForFieldName("type");
    const left = node.childForFieldName("left");
    const right = node.childForFieldName("right");
    if (annotation) {
      return this.node("AnnAssign", node, {
        target: this.target(left),
        annotation: this.typeExpression(annotation),
        value: right ? this.assignedValue(right) : null,
      });
    }
    // a = b = c is one assignment with two targets.
    const targets = [this.target(left)];
    let value = right;
    while (value?.type === "assignment" && !value.childForFieldName("type")) {
      targets.push(this.target(value.childForFieldName("left")));
      value = value.childForFieldName("right");
    }
    return this.node("Assign", node, { targets, value: this.assignedValue(value) });
  }

  private assignedValue(node: TsNode | null): PyNode {
    if (node?.type === "yield") return this.expression(node);
    return this.expressionList(node);
  }

  // `_span`: where the definition's text starts (its first decorator) and ends, as offsets into the source.
  private functionDef(node: TsNode, decorators: PyNode[], outer: TsNode): PyNode {
    const returns = node.childForFieldName("return_type");
    return this.node(this.isAsync(node) ? "AsyncFunctionDef" : "FunctionDef", node, {
      _span: [outer.startIndex, outer.endIndex],
      name: node.childForFieldName("name")?.text ?? "",
      args: this.parameters(node.childForFieldName("parameters"), node),
      body: this.block(node.childForFieldName("body")),
      decorator_list: decorators,
      returns: returns ? this.typeExpression(returns) : null,
    });
  }

  private classDef(node: TsNode, decorators: PyNode[], outer: TsNode): PyNode {
    const bases: PyNode[] = [];
    const keywords: PyNode[] = [];
    for (const argument of this.named(node.childForFieldName("superclasses"))) {
      if (argument.type === "keyword_argument" || argument.type === "dictionary_splat") keywords.push(this.keyword(argument));
      else bases.push(this.expression(argument));
    }
    return this.node("ClassDef", node, {
      _span: [outer.startIndex, outer.endIndex],
      name: node.childForFieldName("name")?.text ?? "",
      bases,
      keywords,
      body: this.block(node.childForFieldName("body")),
      decorator_list: decorators,
    });
  }

  private isAsync(node: TsNode): boolean {
    return node.firstChild?.type === "async";
  }

  private parameters(node: TsNode | null, at: TsNode): PyNode {
    const posonlyargs: PyNode[] = [];
    let args: PyNode[] = [];
    const kwonlyargs: PyNode[] = [];
    const defaults: PyNode[] = [];
    const kwDefaults: (PyNode | null)[] = [];
    let vararg: PyNode | null = null;
    let kwarg: PyNode | null = null;
    let keywordOnly = false;
    for (const parameter of this.named(node)) {
      if (parameter.type === "positional_separator") {
        posonlyargs.push(...args);
        args = [];
        continue;
      }
      if (parameter.type === "keyword_separator") {
        keywordOnly = true;
        continue;
      }
      const typed = parameter.type === "typed_parameter" || parameter.type === "typed_default_parameter";
      const annotationNode = typed ? parameter.childForFieldName("type") : null;
      const annotation = annotationNode ? this.typeExpression(annotationNode) : null;
      let nameNode: TsNode | null = parameter;
      if (parameter.type === "default_parameter" || parameter.type === "typed_default_parameter") nameNode = parameter.childForFieldName("name");
      else if (parameter.type === "typed_parameter") nameNode = parameter.namedChildren.find((child) => child !== null && child.type !== "type") ?? null;
      const splat = nameNode?.type === "list_splat_pattern" ? "*" : nameNode?.type === "dictionary_splat_pattern" ? "**" : "";
      const identifier = splat ? nameNode?.namedChildren[0] : nameNode;
      const record = this.node("arg", identifier ?? parameter, { arg: identifier?.text ?? "", annotation });
      const value = parameter.childForFieldName("value");
      if (splat === "*") {
        vararg = record;
        keywordOnly = true;
      } else if (splat === "**") {
        kwarg = record;
      } else if (keywordOnly) {
        kwonlyargs.push(record);
        kwDefaults.push(value ? this.expression(value) : null);
      } else {
        args.push(record);
        if (value) defaults.push(this.expression(value));
      }
    }
    return { _type: "arguments", posonlyargs, args, vararg, kwonlyargs, kw_defaults: kwDefaults, kwarg, defaults, lineno: undefined, col_offset: undefined, _at: at.startIndex };
  }

  private ifStatement(node: TsNode): PyNode {
    const elifs = node.namedChildren.filter((child): child is TsNode => child?.type === "elif_clause");
    const elseClause = node.namedChildren.find((child) => child?.type === "else_clause") ?? null;
    let orelse = this.block(elseClause?.childForFieldName("body") ?? null);
    for (let index = elifs.length - 1; index >= 0; index--) {
      const elif = elifs[index];
      orelse = [
        this.node("If", elif, {
          test: this.expression(elif.childForFieldName("condition")),
          body: this.block(elif.childForFieldName("consequence")),
          orelse,
        }),
      ];
    }
    return this.node("If", node, { test: this.expression(node.childForFieldName("condition")), body: this.block(node.childForFieldName("consequence")), orelse });
  }

  private withStatement(node: TsNode): PyNode {
    const items: PyNode[] = [];
    const clause = node.namedChildren.find((child) => child?.type === "with_clause");
    for (const item of this.named(clause ?? null)) {
      const value = item.childForFieldName("value");
      if (value?.type === "as_pattern") {
        const parts = this.named(value);
        const alias = value.childForFieldName("alias")?.namedChildren[0] ?? parts[1] ?? null;
        items.push({ _type: "withitem", context_expr: this.expression(parts[0] ?? null), optional_vars: alias ? this.target(alias) : null });
      } else {
        items.push({ _type: "withitem", context_expr: this.expression(value), optional_vars: null });
      }
    }
    return this.node(this.isAsync(node) ? "AsyncWith" : "With", node, { items, body: this.block(node.childForFieldName("body")) });
  }

  private tryStatement(node: TsNode): PyNode {
    const handlers: PyNode[] = [];
    let orelse: PyNode[] = [];
    let finalbody: PyNode[] = [];
    for (const child of this.named(node)) {
      if (child.type === "except_clause" || child.type === "except_group_clause") {
        const parts = child.namedChildren.filter((part): part is TsNode => part !== null && part.type !== "block" && part.type !== "comment");
        let type: PyNode | null = null;
        let name: string | null = null;
        const first = parts[0];
        if (first?.type === "as_pattern") {
          const inner = this.named(first);
          type = this.expression(inner[0] ?? null);
          name = first.childForFieldName("alias")?.text ?? inner[1]?.text ?? null;
        } else if (first) {
          type = this.expression(first);
          if (parts[1]) name = parts[1].text;
        }
        const body = child.namedChildren.find((part) => part?.type === "block") ?? null;
        handlers.push(this.node("ExceptHandler", child, { type, name, body: this.block(body) }));
      } else if (child.type === "else_clause") {
        orelse = this.block(child.childForFieldName("body"));
      } else if (child.type === "finally_clause") {
        finalbody = this.block(child.namedChildren.find((part) => part?.type === "block") ?? null);
      }
    }
    return this.node("Try", node, { body: this.block(node.childForFieldName("body")), handlers, orelse, finalbody });
  }

  private matchCases(node: TsNode): PyNode[] {
    const body = node.childForFieldName("body");
    return this.named(body)
      .filter((child) => child.type === "case_clause")
      .map((clause) => ({
        _type: "match_case",
        // Patterns bind names rather than read them; the scanners look at none of them.
        pattern: this.node("Unknown", clause, { children: [] }),
        guard: this.optional(clause.childForFieldName("guard")?.namedChildren[0] ?? null),
        body: this.block(clause.childForFieldName("consequence")),
      }));
  }

  private importFrom(node: TsNode): PyNode {
    const moduleNode = node.childForFieldName("module_name");
    let module: string | null = null;
    let level = 0;
    if (moduleNode?.type === "relative_import") {
      const prefix = moduleNode.namedChildren.find((child) => child?.type === "import_prefix");
      level = prefix?.text.length ?? 0;
      const dotted = moduleNode.namedChildren.find((child) => child?.type === "dotted_name");
      module = dotted ? dotted.text : null;
    } else if (moduleNode) {
      module = moduleNode.text;
    } else if (node.type === "future_import_statement") {
      module = "__future__";
    }
    const names = this.named(node)
      .filter((child) => child.id !== moduleNode?.id && (child.type === "dotted_name" || child.type === "aliased_import" || child.type === "wildcard_import"))
      .map((child) => (child.type === "wildcard_import" ? this.node("alias", child, { name: "*", asname: null }) : this.alias(child)));
    return this.node("ImportFrom", node, { module, names, level });
  }

  private alias(node: TsNode): PyNode {
    if (node.type === "aliased_import") {
      return this.node("alias", node, { name: node.childForFieldName("name")?.text ?? "", asname: node.childForFieldName("alias")?.text ?? null });
    }
    return this.node("alias", node, { name: node.text, asname: null });
  }

  private named(node: TsNode | null): TsNode[] {
    if (!node) return [];
    return node.namedChildren.filter((child): child is TsNode => child !== null && child.type !== "comment");
  }

  private optional(node: TsNode | null): PyNode | null {
    return node ? this.expression(node) : null;
  }

  private optionalExpressionList(children: readonly (TsNode | null)[]): PyNode | null {
    const parts = children.filter((child): child is TsNode => child !== null && child.type !== "comment");
    if (parts.length === 0) return null;
    return this.expressionList(parts[0]);
  }

  private listOf(node: TsNode | null): PyNode[] {
    if (!node) return [];
    if (node.type === "expression_list") return this.named(node).map((child) => this.target(child));
    return [this.target(node)];
  }

  /** An expression that may be a bare tuple (a, b). */
  private expressionList(node: TsNode | null): PyNode {
    if (node?.type === "expression_list") return this.node("Tuple", node, { elts: this.named(node).map((child) => this.expression(child)) });
    return this.expression(node);
  }

  private target(node: TsNode | null): PyNode {
    if (!node) return this.missing();
    switch (node.type) {
      case "pattern_list":
      case "tuple_pattern":
        return this.node("Tuple", node, { elts: this.named(node).map((child) => this.target(child)) });
      case "list_pattern":
        return this.node("List", node, { elts: this.named(node).map((child) => this.target(child)) });
      case "list_splat_pattern":
        return this.node("Starred", node, { value: this.target(node.namedChildren[0] ?? null) });
      default:
        return this.expressionList(node);
    }
  }

  private typeExpression(node: TsNode): PyNode {
    const inner = node.type === "type" ? (node.namedChildren.find((child) => child?.type !== "comment") ?? null) : node;
    return this.expression(inner);
  }

  private missing(): PyNode {
    throw new PythonSyntaxError("missing node");
  }

  private keyword(node: TsNode): PyNode {
    if (node.type === "dictionary_splat") return this.node("keyword", node, { arg: null, value: this.expression(node.namedChildren[0] ?? null) });
    return this.node("keyword", node, { arg: node.childForFieldName("name")?.text ?? null, value: this.expression(node.childForFieldName("value")) });
  }

  private callArguments(node: TsNode | null): { args: PyNode[]; keywords: PyNode[] } {
    const args: PyNode[] = [];
    const keywords: PyNode[] = [];
    if (node?.type === "generator_expression") return { args: [this.expression(node)], keywords };
    for (const argument of this.named(node)) {
      if (argument.type === "keyword_argument" || argument.type === "dictionary_splat") keywords.push(this.keyword(argument));
      else args.push(this.expression(argument));
    }
    return { args, keywords };
  }

  expression(node: TsNode | null): PyNode {
    if (!node) return this.missing();
    switch (node.type) {
      case "identifier":
        return this.node("Name", node, { id: node.text });
      case "keyword_identifier":
        return this.node("Name", node, { id: node.text });
      case "attribute":
        return this.node("Attribute", node, { value: this.expression(node.childForFieldName("object")), attr: node.childForFieldName("attribute")?.text ?? "" });
      case "call": {
        const { args, keywords } = this.callArguments(node.childForFieldName("arguments"));
        return this.node("Call", node, { func: this.expression(node.childForFieldName("function")), args, keywords });
      }
      case "parenthesized_expression": {
        const inner = this.named(node)[0] ?? null;
        return this.expression(inner);
      }
      case "integer":
      case "float":
        return this.node("Constant", node, { value: pythonNumber(node.text) });
      case "true":
        return this.node("Constant", node, { value: true });
      case "false":
        return this.node("Constant", node, { value: false });
      case "none":
        return this.node("Constant", node, { value: null });
      case "ellipsis":
        return this.node("Constant", node, { value: "..." });
      case "string":
        return this.strings(node, [node]);
      case "concatenated_string":
        return this.strings(node, this.named(node));
      case "list":
        return this.node("List", node, { elts: this.named(node).map((child) => this.expression(child)) });
      case "set":
        return this.node("Set", node, { elts: this.named(node).map((child) => this.expression(child)) });
      case "tuple":
        return this.node("Tuple", node, { elts: this.named(node).map((child) => this.expression(child)) });
      case "dictionary": {
        const keys: (PyNode | null)[] = [];
        const values: PyNode[] = [];
        for (const entry of this.named(node)) {
          if (entry.type === "pair") {
            keys.push(this.expression(entry.childForFieldName("key")));
            values.push(this.expression(entry.childForFieldName("value")));
          } else if (entry.type === "dictionary_splat") {
            keys.push(null);
            values.push(this.expression(entry.namedChildren[0] ?? null));
          }
        }
        return this.node("Dict", node, { keys, values });
      }
      case "subscript": {
        const parts = node.childrenForFieldName("subscript").filter((child): child is TsNode => child !== null);
        const trailingComma = node.children.some((child, index) => child?.type === "," && node.children[index + 1]?.type === "]");
        const slice =
          parts.length === 1 && !trailingComma ? this.expression(parts[0]) : this.node("Tuple", parts[0] ?? node, { elts: parts.map((part) => this.expression(part)) });
        return this.node("Subscript", node, { value: this.expression(node.childForFieldName("value")), slice });
      }
      case "generic_type": {
        // List[int] in an annotation.
        const [base, parameters] = this.named(node);
        const parts = this.named(parameters ?? null).map((part) => this.typeExpression(part));
        const slice = parts.length === 1 ? parts[0] : this.node("Tuple", parameters ?? node, { elts: parts });
        if (parts.length > 1 && parameters) slice.col_offset = (slice.col_offset ?? 0) + 1;
        return this.node("Subscript", node, { value: this.expression(base ?? null), slice });
      }
      case "type":
        return this.typeExpression(node);
      case "slice": {
        // a[lower:upper:step]: each part may be absent, told apart by the colons around it.
        const parts: (TsNode | null)[] = [null, null, null];
        let position = 0;
        for (const child of node.children) {
          if (!child) continue;
          if (child.type === ":") position++;
          else if (child.isNamed && child.type !== "comment") parts[position] = child;
        }
        return this.node("Slice", node, { lower: this.optional(parts[0]), upper: this.optional(parts[1]), step: this.optional(parts[2]) });
      }
      case "binary_operator": {
        const operator = node.childForFieldName("operator")?.text ?? "";
        return this.node("BinOp", node, {
          left: this.expression(node.childForFieldName("left")),
          op: { _type: BINARY_OPERATORS[operator] ?? "Unknown" },
          right: this.expression(node.childForFieldName("right")),
        });
      }
      case "unary_operator": {
        const operator = node.childForFieldName("operator")?.text ?? "";
        return this.node("UnaryOp", node, { op: { _type: UNARY_OPERATORS[operator] ?? "Unknown" }, operand: this.expression(node.childForFieldName("argument")) });
      }
      case "not_operator":
        return this.node("UnaryOp", node, { op: { _type: "Not" }, operand: this.expression(node.childForFieldName("argument")) });
      case "boolean_operator": {
        const operator = node.childForFieldName("operator")?.text === "and" ? "And" : "Or";
        const values: PyNode[] = [];
        const collect = (part: TsNode | null) => {
          if (part?.type === "boolean_operator" && (part.childForFieldName("operator")?.text === "and" ? "And" : "Or") === operator) {
            collect(part.childForFieldName("left"));
            collect(part.childForFieldName("right"));
          } else {
            values.push(this.expression(part));
          }
        };
        collect(node);
        return this.node("BoolOp", node, { op: { _type: operator }, values });
      }
      case "comparison_operator": {
        const operands = this.named(node);
        const ops: PyNode[] = [];
        const operators = node.childrenForFieldName("operators");
        for (const operator of operators) if (operator) ops.push({ _type: COMPARE_OPERATORS[operator.text.replace(/\s+/g, " ")] ?? "Unknown" });
        return this.node("Compare", node, {
          left: this.expression(operands[0] ?? null),
          ops,
          comparators: operands.slice(1).map((operand) => this.expression(operand)),
        });
      }
      case "conditional_expression": {
        const [body, test, orelse] = this.named(node);
        return this.node("IfExp", node, { test: this.expression(test ?? null), body: this.expression(body ?? null), orelse: this.expression(orelse ?? null) });
      }
      case "lambda": {
        const parameters = node.childForFieldName("parameters");
        return this.node("Lambda", node, { args: this.parameters(parameters, node), body: this.expression(node.childForFieldName("body")) });
      }
      case "named_expression":
        return this.node("NamedExpr", node, { target: this.expression(node.childForFieldName("name")), value: this.expression(node.childForFieldName("value")) });
      case "await":
        return this.node("Await", node, { value: this.expression(this.named(node)[0] ?? null) });
      case "yield": {
        const from = node.children.some((child) => child?.type === "from");
        const value = this.named(node)[0] ?? null;
        return this.node(from ? "YieldFrom" : "Yield", node, { value: value ? this.expressionList(value) : null });
      }
      case "list_splat":
      case "list_splat_pattern":
        return this.node("Starred", node, { value: this.expression(this.named(node)[0] ?? null) });
      case "list_comprehension":
      case "set_comprehension":
      case "generator_expression":
        return this.node(node.type === "list_comprehension" ? "ListComp" : node.type === "set_comprehension" ? "SetComp" : "GeneratorExp", node, {
          elt: this.expression(node.childForFieldName("body")),
          generators: this.generators(node),
        });
      case "dictionary_comprehension": {
        const pair = node.childForFieldName("body");
        return this.node("DictComp", node, {
          key: this.expression(pair?.childForFieldName("key") ?? null),
          value: this.expression(pair?.childForFieldName("value") ?? null),
          generators: this.generators(node),
        });
      }
      case "expression_list":
      case "pattern_list":
        return this.node("Tuple", node, { elts: this.named(node).map((child) => this.expression(child)) });
      case "ERROR":
        throw new PythonSyntaxError("syntax error");
      default:
        return this.node("Unknown", node, { children: this.named(node).map((child) => this.expression(child)) });
    }
  }

  private generators(node: TsNode): PyNode[] {
    const generators: PyNode[] = [];
    for (const clause of this.named(node)) {
      if (clause.type === "for_in_clause") {
        generators.push({ _type: "comprehension", target: this.target(clause.childForFieldName("left")), iter: this.expression(clause.childForFieldName("right")), ifs: [] });
      } else if (clause.type === "if_clause") {
        (generators.at(-1)?.ifs as PyNode[] | undefined)?.push(this.expression(this.named(clause)[0] ?? null));
      }
    }
    return generators;
  }

  /** One string literal, or several written side by side: a Constant, or a JoinedStr when one is an f-string. */
  private strings(at: TsNode, parts: TsNode[]): PyNode {
    type Piece = { text: string } | { value: PyNode };
    const pieces: Piece[] = [];
    let formatted = false;
    for (const part of parts) {
      const start = part.firstChild?.text ?? "";
      let letters = start.length;
      while (letters > 0 && (start[letters - 1] === '"' || start[letters - 1] === "'")) letters--;
      const prefix = start.slice(0, letters).toLowerCase();
      const raw = prefix.includes("r");
      if (prefix.includes("f")) formatted = true;
      for (const child of part.children) {
        if (!child) continue;
        if (child.type !== "string_content") {
          if (child.type === "interpolation") pieces.push({ value: this.interpolation(child, at) });
          continue;
        }
        // Doubled braces of an f-string stand for one brace.
        const text = prefix.includes("f") ? child.text.replaceAll("{{", "{").replaceAll("}}", "}") : child.text;
        pieces.push({ text: raw ? text : unescapePython(text, prefix.includes("b")) });
      }
    }
    if (!formatted) return this.node("Constant", at, { value: pieces.map((piece) => ("text" in piece ? piece.text : "")).join("") });
    // Adjacent constant parts are one constant, as Python merges them; parts carry the literal's position.
    const values: PyNode[] = [];
    let text = "";
    const flush = () => {
      if (text !== "") values.push(this.node("Constant", at, { value: text }));
      text = "";
    };
    for (const piece of pieces) {
      if ("text" in piece) text += piece.text;
      else {
        flush();
        values.push(piece.value);
      }
    }
    flush();
    return this.node("JoinedStr", at, { values });
  }

  private interpolation(node: TsNode, at: TsNode): PyNode {
    const expression = node.childForFieldName("expression");
    const conversion = node.childForFieldName("type_conversion")?.text.slice(1) ?? "";
    const spec = node.childForFieldName("format_specifier");
    let formatSpec: PyNode | null = null;
    if (spec) {
      const values: PyNode[] = [];
      for (const child of spec.children) {
        if (!child) continue;
        if (child.type === "format_expression") {
          const inner = child.childForFieldName("expression");
          values.push(this.node("FormattedValue", at, { value: this.expressionList(inner), conversion: -1, format_spec: null }));
        } else if (child.type !== ":") {
          const last = values.at(-1);
          if (last?._type === "Constant") last.value = `${last.value as string}${child.text}`;
          else values.push(this.node("Constant", at, { value: child.text }));
        }
      }
      formatSpec = this.node("JoinedStr", at, { values });
    }
    return this.node("FormattedValue", at, {
      value: this.expressionList(expression),
      conversion: conversion === "" ? -1 : conversion.charCodeAt(0),
      format_spec: formatSpec,
    });
  }
}

/** A Python number literal's value: a number for integers and floats; the literal's text for imaginary ones. */
function pythonNumber(text: string): number | string {
  const clean = text.replaceAll("_", "");
  if (/[jJ]$/.test(clean)) return text;
  if (/^0[xX]/.test(clean)) return parseInt(clean.slice(2), 16);
  if (/^0[oO]/.test(clean)) return parseInt(clean.slice(2), 8);
  if (/^0[bB]/.test(clean)) return parseInt(clean.slice(2), 2);
  if (/[lL]$/.test(clean)) return Number(clean.slice(0, -1));
  return Number(clean);
}

const SIMPLE_ESCAPES: Record<string, string> = { "\n": "", "\\": "\\", "'": "'", '"': '"', a: "\x07", b: "\b", f: "\f", n: "\n", r: "\r", t: "\t", v: "\v" };

/** Resolves the escapes of a non-raw literal's text in one pass, as Python reads them; an unknown escape stays as written. */
export function unescapePython(text: string, bytes: boolean): string {
  if (!text.includes("\\")) return text;
  return text.replace(/\\(?:([0-7]{1,3})|x([0-9a-fA-F]{2})|u([0-9a-fA-F]{4})|U([0-9a-fA-F]{8})|N\{[^}]*\}|\r\n|([\s\S]))/g, (whole, octal?: string, hex?: string, four?: string, eight?: string, single?: string) => {
    if (octal !== undefined) return String.fromCharCode(parseInt(octal, 8));
    if (hex !== undefined) return String.fromCharCode(parseInt(hex, 16));
    if (bytes && single === undefined && (four !== undefined || eight !== undefined)) return whole;
    if (four !== undefined || eight !== undefined) return String.fromCodePoint(parseInt(four ?? eight ?? "0", 16));
    if (whole === "\\\r\n") return "";
    if (single !== undefined && single in SIMPLE_ESCAPES) return SIMPLE_ESCAPES[single];
    return whole;
  });
}

/**
 * The `ast` tree of a source, or undefined when Python would reject it: a
 * syntax error the parser recovered from counts as a failure.
 */
export function toPythonAst(parser: Parser, source: string, startWalk?: (tree: Tree) => CursorWalk): PyNode | undefined {
  const tree = parser.parse(source);
  if (!tree) return undefined;
  try {
    if (tree.rootNode.hasError) return undefined;
    const lines = new Lines(source);
    return new Converter(lines).module(ConcreteTree.copy(tree, lines, startWalk).root);
  } catch (error) {
    if (error instanceof PythonSyntaxError) return undefined;
    throw error;
  } finally {
    tree.delete();
  }
}
