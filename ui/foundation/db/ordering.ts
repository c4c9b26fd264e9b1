/** One child's place after a move. */
export type SiblingOrder<Parent extends string> = { id: string; sort_order: number } & { [key in Parent]: string | null };

/**
 * One statement that puts the row `?1` under the parent `?2` (null: none),
 * just before its sibling `?3` or last when `?3` is not one of them, and
 * numbers the parent's children 1000, 2000, 3000… in that order, stamping
 * them with the time `?4`. A move is then one host call however many
 * siblings it renumbers, and all of it lands or none does. It answers each
 * renumbered row's id and sort_order; no row at all when the row `?1` is
 * missing or `refuse` (a condition on the CTEs `moved` and `extraCtes`)
 * holds. Siblings keep their order: sort_order, then created_at, then the
 * order they were stored in.
 */
export function moveAmongSiblingsSql(
  table: "collections" | "requests",
  parentColumn: "parent_id" | "collection_id",
  { extraCtes = "", sameSiblings = "", refuse = "0" }: { extraCtes?: string; sameSiblings?: string; refuse?: string } = {},
): string {
  return (
    `WITH RECURSIVE ${extraCtes}` +
    `moved AS (SELECT * FROM ${table} WHERE id = ?1), ` +
    `siblings AS (SELECT s.id, ROW_NUMBER() OVER (ORDER BY s.sort_order, s.created_at, s.rowid) * 2 AS place FROM ${table} AS s, moved ` +
    `WHERE s.id <> moved.id AND s.${parentColumn} IS ?2${sameSiblings}), ` +
    `placed AS (SELECT id, place FROM siblings UNION ALL SELECT id, COALESCE((SELECT place - 1 FROM siblings WHERE id = ?3), 9e18) FROM moved), ` +
    `ordered AS (SELECT id, ROW_NUMBER() OVER (ORDER BY place) * 1000 AS sort_order FROM placed) ` +
    `UPDATE ${table} SET ${parentColumn} = CASE WHEN ${table}.id = ?1 THEN ?2 ELSE ${table}.${parentColumn} END, ` +
    `sort_order = ordered.sort_order, updated_at = ?4 FROM ordered WHERE ${table}.id = ordered.id AND NOT (${refuse}) ` +
    `RETURNING id, sort_order`
  );
}

/** The rows a move answered, in their new order. */
export function inSortOrder(rows: { id: string; sort_order: number }[]): { id: string; sort_order: number }[] {
  return [...rows].sort((a, b) => a.sort_order - b.sort_order);
}
