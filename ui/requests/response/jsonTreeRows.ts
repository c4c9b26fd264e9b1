// The rows of the response's JSON tree, produced on demand for a window of the
// list, so a body of a million values costs a count, not a DOM node per value.

export type JsonKey = string | number;

/**
 * `open`: an expanded container's first line; `collapsed`: a folded container on
 * one line; `value`: a scalar or an empty container; `close`: an expanded
 * container's closing bracket (its keys are the container's).
 */
export type JsonTreeRowKind = "open" | "collapsed" | "value" | "close";

export interface JsonTreeRow {
  kind: JsonTreeRowKind;
  /** The keys from the root down to the row's value; empty for the root. */
  keys: readonly JsonKey[];
  value: unknown;
}

/** Containers this deep and deeper start folded (the root is depth 0). */
export const FOLDED_FROM_DEPTH = 3;

// Containers with more children than this get a table of row offsets, so
// finding a row deep in a long array is a binary search rather than a walk.
const OFFSET_TABLE_ABOVE = 32;

type Container = Record<string, unknown> | unknown[];

export function isContainer(value: unknown): value is Container {
  return typeof value === "object" && value !== null;
}

function isEmpty(container: Container): boolean {
  if (Array.isArray(container)) return container.length === 0;
  for (const key in container) if (Object.hasOwn(container, key)) return false;
  return true;
}

function childAt(container: Container, keys: readonly string[] | null, index: number): [JsonKey, unknown] {
  if (keys === null) return [index, (container as unknown[])[index]];
  const key = keys[index];
  return [key, (container as Record<string, unknown>)[key]];
}

/**
 * The row list of one JSON value. The value must be a tree, as JSON.parse gives
 * it (no object reachable twice): fold state and row counts are kept per
 * container object, so nothing is computed per path while counting.
 */
export class JsonTreeRows {
  readonly root: unknown;
  // Containers whose fold state differs from the default for their depth.
  private readonly toggled = new WeakSet<object>();
  // Rows of an expanded container, its own first and last line included.
  private readonly counts = new WeakMap<object, number>();
  // For long expanded containers: rows before each child, after the first line.
  private readonly offsetTables = new WeakMap<object, Float64Array>();

  constructor(root: unknown) {
    this.root = root;
  }

  get rowCount(): number {
    return this.count(this.root, 0);
  }

  isOpen(container: object, depth: number): boolean {
    return depth < FOLDED_FROM_DEPTH !== this.toggled.has(container);
  }

  /** Whether the node at `keys` is an expanded container; false for a path that leads nowhere. */
  isOpenAt(keys: readonly JsonKey[]): boolean {
    const node = this.nodeAt(keys);
    return node !== null && isContainer(node.value) && !isEmpty(node.value) && this.isOpen(node.value, keys.length);
  }

  /** Folds an expanded container or opens a folded one; other paths change nothing. */
  toggle(keys: readonly JsonKey[]): void {
    const node = this.nodeAt(keys);
    if (node === null || !isContainer(node.value) || isEmpty(node.value)) return;
    const target = node.value;
    if (this.toggled.has(target)) this.toggled.delete(target);
    else this.toggled.add(target);
    // Only the counts that include this container's rows change.
    for (const container of [...node.ancestors, target]) {
      this.counts.delete(container);
      this.offsetTables.delete(container);
    }
  }

  /** Up to `limit` rows starting at row `start`. */
  rows(start: number, limit: number): JsonTreeRow[] {
    const out: JsonTreeRow[] = [];
    const first = Math.max(0, Math.floor(start));
    if (limit <= 0 || first >= this.rowCount) return out;
    this.emit(this.root, [], first, out, limit);
    return out;
  }

  private nodeAt(keys: readonly JsonKey[]): { value: unknown; ancestors: Container[] } | null {
    let value: unknown = this.root;
    const ancestors: Container[] = [];
    for (const key of keys) {
      if (!isContainer(value) || !Object.hasOwn(value, key)) return null;
      ancestors.push(value);
      value = (value as Record<JsonKey, unknown>)[key];
    }
    return { value, ancestors };
  }

  private count(value: unknown, depth: number): number {
    if (!isContainer(value) || !this.isOpen(value, depth)) return 1;
    const cached = this.counts.get(value);
    if (cached !== undefined) return cached;
    let children = 0;
    if (Array.isArray(value)) {
      for (let index = 0; index < value.length; index += 1) children += this.count(value[index], depth + 1);
    } else {
      for (const key of Object.keys(value)) children += this.count(value[key], depth + 1);
    }
    const total = children === 0 ? 1 : children + 2;
    this.counts.set(value, total);
    return total;
  }

  private offsetsOf(container: Container, keys: readonly string[] | null, depth: number): Float64Array {
    const cached = this.offsetTables.get(container);
    if (cached !== undefined) return cached;
    const size = keys === null ? (container as unknown[]).length : keys.length;
    const table = new Float64Array(size + 1);
    for (let index = 0; index < size; index += 1) table[index + 1] = table[index] + this.count(childAt(container, keys, index)[1], depth + 1);
    this.offsetTables.set(container, table);
    return table;
  }

  // Appends the rows of one node, from `skip` rows into it, until `out` holds `limit`.
  // The caller keeps `skip` below the node's row count.
  private emit(value: unknown, keys: readonly JsonKey[], skip: number, out: JsonTreeRow[], limit: number): void {
    if (!isContainer(value) || isEmpty(value)) {
      out.push({ kind: "value", keys, value });
      return;
    }
    const depth = keys.length;
    if (!this.isOpen(value, depth)) {
      out.push({ kind: "collapsed", keys, value });
      return;
    }
    if (skip === 0) out.push({ kind: "open", keys, value });
    else skip -= 1;

    const childKeys = Array.isArray(value) ? null : Object.keys(value);
    const size = childKeys === null ? (value as unknown[]).length : childKeys.length;
    let index = 0;
    if (skip > 0 && size > OFFSET_TABLE_ABOVE) {
      const table = this.offsetsOf(value, childKeys, depth);
      // The last child that starts at or before the row sought (the close row lands on `size`).
      let low = 0;
      let high = size;
      while (low < high) {
        const middle = (low + high + 1) >> 1;
        if (table[middle] <= skip) low = middle;
        else high = middle - 1;
      }
      index = low;
      skip -= table[low];
    }
    for (; index < size && out.length < limit; index += 1) {
      const [key, child] = childAt(value, childKeys, index);
      const rows = this.count(child, depth + 1);
      if (skip >= rows) {
        skip -= rows;
        continue;
      }
      this.emit(child, [...keys, key], skip, out, limit);
      skip = 0;
    }
    if (out.length < limit) out.push({ kind: "close", keys, value });
  }
}

/**
 * Where the window of rows sits for a scroll position. Browsers cap an element's
 * height (Chromium near 16–33 million px), so past `maxSpacerHeight` the spacer
 * is capped and scroll positions map proportionally onto the full content.
 */
export interface TreeScroll {
  /** The full content's height: every row plus `padding` above and below. */
  contentHeight: number;
  /** The scrolled element's height, at most `maxSpacerHeight`. */
  spacerHeight: number;
  viewportHeight: number;
}

export function treeScroll(rowCount: number, rowHeight: number, padding: number, viewportHeight: number, maxSpacerHeight: number): TreeScroll {
  const contentHeight = rowCount * rowHeight + 2 * padding;
  return { contentHeight, spacerHeight: Math.min(contentHeight, maxSpacerHeight), viewportHeight };
}

/** The content offset shown at the top of the viewport for the element's scrollTop. */
export function toContentTop(scroll: TreeScroll, scrollTop: number): number {
  const spacerRange = scroll.spacerHeight - scroll.viewportHeight;
  const contentRange = scroll.contentHeight - scroll.viewportHeight;
  if (spacerRange <= 0 || contentRange <= 0) return 0;
  const top = Math.min(Math.max(scrollTop, 0), spacerRange);
  return spacerRange === contentRange ? top : (top / spacerRange) * contentRange;
}

/** The inverse of `toContentTop`, clamped to the scrollable range. */
export function toScrollTop(scroll: TreeScroll, contentTop: number): number {
  const spacerRange = scroll.spacerHeight - scroll.viewportHeight;
  const contentRange = scroll.contentHeight - scroll.viewportHeight;
  if (spacerRange <= 0 || contentRange <= 0) return 0;
  const top = Math.min(Math.max(contentTop, 0), contentRange);
  return spacerRange === contentRange ? top : (top / contentRange) * spacerRange;
}
