// tree-sitter's concrete tree of one source, copied out of the parser's
// memory in a single cursor walk into flat arrays, and read through light
// node views made only for the nodes the conversion asks for. A tree has
// hundreds of nodes per file and a scan thousands of files: one object (and
// its lists) per node, made and dropped for every file, was most of a scan's
// time in allocation and garbage collection.
import type { Language, Tree } from "web-tree-sitter";

/** The rows of one source: a row starts after each "\n", as the parser counts rows. */
export class Lines {
  readonly starts: number[] = [0];

  constructor(readonly source: string) {
    for (let index = source.indexOf("\n"); index !== -1; index = source.indexOf("\n", index + 1)) this.starts.push(index + 1);
  }

  rowOf(index: number): number {
    let low = 0;
    let high = this.starts.length - 1;
    while (low < high) {
      const middle = (low + high + 1) >> 1;
      if (this.starts[middle] <= index) low = middle;
      else high = middle - 1;
    }
    return low;
  }
}

/** One walk over a tree, step by step, as tree-sitter's cursor takes it. */
export interface CursorWalk {
  typeId(): number;
  startIndex(): number;
  endIndex(): number;
  /** 0 when the node is no field of its parent. */
  fieldId(): number;
  gotoFirstChild(): boolean;
  gotoNextSibling(): boolean;
  gotoParent(): boolean;
  /** Frees the cursor. */
  end(): void;
}

/** A walk through the library's own cursor object. */
export function cursorWalk(tree: Tree): CursorWalk {
  const cursor = tree.walk();
  return {
    typeId: () => cursor.nodeTypeId,
    startIndex: () => cursor.startIndex,
    endIndex: () => cursor.endIndex,
    fieldId: () => cursor.currentFieldId,
    gotoFirstChild: () => cursor.gotoFirstChild(),
    gotoNextSibling: () => cursor.gotoNextSibling(),
    gotoParent: () => cursor.gotoParent(),
    end: () => cursor.delete(),
  };
}

/** The runtime's own cursor functions, as its module object holds them once `Parser.init` has filled it. */
export interface CursorFunctions {
  _ts_tree_cursor_current_node_type_id_wasm(tree: number): number;
  _ts_tree_cursor_start_index_wasm(tree: number): number;
  _ts_tree_cursor_end_index_wasm(tree: number): number;
  _ts_tree_cursor_current_field_id_wasm(tree: number): number;
  _ts_tree_cursor_goto_first_child_wasm(tree: number): number;
  _ts_tree_cursor_goto_next_sibling_wasm(tree: number): number;
  _ts_tree_cursor_goto_parent_wasm(tree: number): number;
  _ts_tree_cursor_delete_wasm(tree: number): void;
}

const CURSOR_FUNCTIONS: ReadonlyArray<keyof CursorFunctions> = [
  "_ts_tree_cursor_current_node_type_id_wasm",
  "_ts_tree_cursor_start_index_wasm",
  "_ts_tree_cursor_end_index_wasm",
  "_ts_tree_cursor_current_field_id_wasm",
  "_ts_tree_cursor_goto_first_child_wasm",
  "_ts_tree_cursor_goto_next_sibling_wasm",
  "_ts_tree_cursor_goto_parent_wasm",
  "_ts_tree_cursor_delete_wasm",
];

/** The cursor functions of the module object given to `Parser.init`, or none when it lacks one of them. */
export function cursorFunctionsOf(module: object): CursorFunctions | undefined {
  const functions = module as Partial<Record<keyof CursorFunctions, unknown>>;
  return CURSOR_FUNCTIONS.every((name) => typeof functions[name] === "function") ? (module as CursorFunctions) : undefined;
}

/**
 * A walk through the runtime's cursor functions themselves. Each of them
 * reads the cursor from the runtime's transfer buffer, and a move writes it
 * back there; the library's cursor object copies its own state in before
 * every call and out after every move, which cost more than the walk. Here
 * the state stays in the buffer from the cursor's making to its end, and
 * nothing else runs on the parser between the steps.
 */
export function directCursorWalk(tree: Tree, functions: CursorFunctions): CursorWalk {
  const cursor = tree.walk();
  // Puts the new cursor's state into the buffer (it is there already; this says so).
  void cursor.currentFieldId;
  const handle = (tree as unknown as { 0: number })[0];
  return {
    typeId: () => functions._ts_tree_cursor_current_node_type_id_wasm(handle),
    startIndex: () => functions._ts_tree_cursor_start_index_wasm(handle),
    endIndex: () => functions._ts_tree_cursor_end_index_wasm(handle),
    fieldId: () => functions._ts_tree_cursor_current_field_id_wasm(handle),
    gotoFirstChild: () => functions._ts_tree_cursor_goto_first_child_wasm(handle) === 1,
    gotoNextSibling: () => functions._ts_tree_cursor_goto_next_sibling_wasm(handle) === 1,
    gotoParent: () => functions._ts_tree_cursor_goto_parent_wasm(handle) === 1,
    // The cursor object's copy of the state is stale by now (its stack may have moved as it grew): the buffer's is the one to free.
    end: () => functions._ts_tree_cursor_delete_wasm(handle),
  };
}

/** What a language's node kinds and fields are called, and which kinds are named; read once per language. */
interface Vocabulary {
  types: readonly string[];
  named: readonly boolean[];
  fields: readonly (string | null)[];
  fieldIds: ReadonlyMap<string, number>;
}

const vocabularies = new WeakMap<Language, Vocabulary>();

function vocabularyOf(language: Language): Vocabulary {
  let known = vocabularies.get(language);
  if (!known) {
    const named: boolean[] = [];
    for (let typeId = 0; typeId < language.nodeTypeCount; typeId++) named.push(language.nodeTypeIsNamed(typeId));
    const fields = language.fields;
    const fieldIds = new Map<string, number>();
    fields.forEach((name, id) => {
      if (name !== null && !fieldIds.has(name)) fieldIds.set(name, id);
    });
    known = { types: language.types, named, fields, fieldIds };
    vocabularies.set(language, known);
  }
  return known;
}

// Per node, in walk order (so a node's first child, when it has one, is the next node):
const TYPE = 0; // kind id
const START = 1; // first code unit
const END = 2; // code unit after the last
const ROW = 3; // row of its start
const FIELD = 4; // field id in its parent, 0 for none
const NEXT = 5; // next sibling, -1 for none
const CHILDREN = 6; // number of children
const STRIDE = 7;

const NO_NODES: readonly TsNode[] = [];

/** A node of a copied tree; made on first asking, then kept with the tree. */
export class TsNode {
  private childList: readonly TsNode[] | undefined;
  private namedList: readonly TsNode[] | undefined;

  constructor(
    private readonly tree: ConcreteTree,
    /** The node's place in walk order, unique within its tree. */
    readonly id: number,
  ) {}

  get type(): string {
    return this.tree.typeName(this.id);
  }

  get isNamed(): boolean {
    return this.tree.isNamed(this.id);
  }

  get startIndex(): number {
    return this.tree.cell(this.id, START);
  }

  get endIndex(): number {
    return this.tree.cell(this.id, END);
  }

  get text(): string {
    return this.tree.lines.source.slice(this.startIndex, this.endIndex);
  }

  get startRow(): number {
    return this.tree.cell(this.id, ROW);
  }

  /** In UTF-16 code units from the start of its row. */
  get startColumn(): number {
    return this.startIndex - this.tree.lines.starts[this.startRow];
  }

  get endRow(): number {
    return this.tree.lines.rowOf(this.endIndex);
  }

  get children(): readonly TsNode[] {
    return (this.childList ??= this.tree.childrenOf(this.id, false));
  }

  get namedChildren(): readonly TsNode[] {
    return (this.namedList ??= this.tree.childrenOf(this.id, true));
  }

  get firstChild(): TsNode | null {
    return this.children[0] ?? null;
  }

  childForFieldName(name: string): TsNode | null {
    const child = this.tree.fieldChild(this.id, name, this.id + 1);
    return child === -1 ? null : this.tree.node(child);
  }

  childrenForFieldName(name: string): TsNode[] {
    const found: TsNode[] = [];
    for (let child = this.tree.fieldChild(this.id, name, this.id + 1); child !== -1; child = this.tree.fieldChild(this.id, name, this.tree.cell(child, NEXT))) {
      found.push(this.tree.node(child));
    }
    return found;
  }
}

// The cells of the tree copied last; a copy is read before the next one is made.
let cells = new Int32Array(STRIDE * 4096);

/** The copied tree of one source. It is valid until the next tree is copied, whose cells take its place. */
export class ConcreteTree {
  private readonly views: Array<TsNode | undefined>;

  private constructor(
    readonly lines: Lines,
    private readonly vocabulary: Vocabulary,
    readonly size: number,
  ) {
    this.views = new Array<TsNode | undefined>(size);
  }

  /** Copies a tree in one walk, whose steps `startWalk` gives, by default through the library's cursor object. */
  static copy(tree: Tree, lines: Lines, startWalk: (tree: Tree) => CursorWalk = cursorWalk): ConcreteTree {
    const vocabulary = vocabularyOf(tree.language);
    const walk = startWalk(tree);
    const starts = lines.starts;
    let size = 0;
    // A walk in document order meets the start of each node at or after the one before it.
    let row = 0;
    const take = () => {
      if ((size + 1) * STRIDE > cells.length) {
        const grown = new Int32Array(cells.length * 2);
        grown.set(cells);
        cells = grown;
      }
      const at = size * STRIDE;
      const startIndex = walk.startIndex();
      while (row + 1 < starts.length && starts[row + 1] <= startIndex) row++;
      cells[at + TYPE] = walk.typeId();
      cells[at + START] = startIndex;
      cells[at + END] = walk.endIndex();
      cells[at + ROW] = row;
      cells[at + FIELD] = walk.fieldId();
      cells[at + NEXT] = -1;
      cells[at + CHILDREN] = 0;
      return size++;
    };
    try {
      // The nodes whose children are being copied, and the last child copied of each.
      const parents = [take()];
      const lastChild = [-1];
      if (walk.gotoFirstChild()) {
        for (;;) {
          const node = take();
          const depth = parents.length - 1;
          cells[parents[depth] * STRIDE + CHILDREN]++;
          if (lastChild[depth] !== -1) cells[lastChild[depth] * STRIDE + NEXT] = node;
          lastChild[depth] = node;
          if (walk.gotoFirstChild()) {
            parents.push(node);
            lastChild.push(-1);
            continue;
          }
          let done = false;
          while (!walk.gotoNextSibling()) {
            parents.pop();
            lastChild.pop();
            if (parents.length === 0 || !walk.gotoParent()) {
              done = true;
              break;
            }
          }
          if (done) break;
        }
      }
    } finally {
      walk.end();
    }
    return new ConcreteTree(lines, vocabulary, size);
  }

  get root(): TsNode {
    return this.node(0);
  }

  node(id: number): TsNode {
    return (this.views[id] ??= new TsNode(this, id));
  }

  cell(id: number, field: number): number {
    return cells[id * STRIDE + field];
  }

  typeName(id: number): string {
    return this.vocabulary.types[cells[id * STRIDE + TYPE]] || "ERROR";
  }

  isNamed(id: number): boolean {
    return this.vocabulary.named[cells[id * STRIDE + TYPE]] ?? false;
  }

  childrenOf(id: number, namedOnly: boolean): readonly TsNode[] {
    if (cells[id * STRIDE + CHILDREN] === 0) return NO_NODES;
    const found: TsNode[] = [];
    for (let child = id + 1; child !== -1; child = cells[child * STRIDE + NEXT]) {
      if (!namedOnly || this.isNamed(child)) found.push(this.node(child));
    }
    return found.length === 0 ? NO_NODES : found;
  }

  /** The first child of `id` from `from` on (a child, or -1) that is the field `name`; -1 when there is none. */
  fieldChild(id: number, name: string, from: number): number {
    const fieldId = this.vocabulary.fieldIds.get(name);
    if (fieldId === undefined || cells[id * STRIDE + CHILDREN] === 0) return -1;
    for (let child = from; child !== -1; child = cells[child * STRIDE + NEXT]) {
      if (cells[child * STRIDE + FIELD] === fieldId) return child;
    }
    return -1;
  }
}
