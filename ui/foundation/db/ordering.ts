/** One child's place after a move. */
export type SiblingOrder<Parent extends string> = { id: string; sort_order: number } & { [key in Parent]: string | null };

/** The list with `moved` inserted before `beforeId`, or at the end when that sibling is not in it. */
export function placeBefore<T extends { id: string }>(siblings: readonly T[], moved: T, beforeId: string | null): T[] {
  const list = [...siblings];
  const at = beforeId === null ? -1 : list.findIndex((item) => item.id === beforeId);
  list.splice(at === -1 ? list.length : at, 0, moved);
  return list;
}

/**
 * One statement that numbers the siblings `ids` 1000, 2000, 3000… in list
 * order and puts `movedId` under `parentId`: a move is then one host call
 * however many siblings it renumbers, and all of it lands or none does.
 * Values: the moved id, the parent id, the time, then `ids` as a JSON list.
 */
export function renumberSiblingsSql(table: "collections" | "requests", parentColumn: "parent_id" | "collection_id"): string {
  return (
    `UPDATE ${table} SET ${parentColumn} = CASE WHEN ${table}.id = ? THEN ? ELSE ${table}.${parentColumn} END, ` +
    `sort_order = (ordered.key + 1) * 1000, updated_at = ? FROM json_each(?) AS ordered WHERE ${table}.id = ordered.value`
  );
}
