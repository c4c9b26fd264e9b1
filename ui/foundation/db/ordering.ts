/** One child's place after a move. */
export type SiblingOrder<Parent extends string> = { id: string; sort_order: number } & { [key in Parent]: string | null };

/** The list with `moved` inserted before `beforeId`, or at the end when that sibling is not in it. */
export function placeBefore<T extends { id: string }>(siblings: readonly T[], moved: T, beforeId: string | null): T[] {
  const list = [...siblings];
  const at = beforeId === null ? -1 : list.findIndex((item) => item.id === beforeId);
  list.splice(at === -1 ? list.length : at, 0, moved);
  return list;
}
