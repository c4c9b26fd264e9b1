// One collator for every order the format writes, whatever the user's locale:
// two machines must write the same files in the same order. The root
// collation (English has no tailoring of it) puts letters before case,
// lower case first, and blanks and punctuation before digits before letters.
const collator = new Intl.Collator("en", { usage: "sort", sensitivity: "variant", caseFirst: "lower", numeric: false, ignorePunctuation: false });

export const compareNames = (a: string, b: string): number => collator.compare(a, b);

/** Sorted by `seq` (absent counts as 0), then by name; stable. */
export function bySeqThenName<T>(items: readonly T[], seq: (item: T) => number | undefined, name: (item: T) => string): T[] {
  return [...items].sort((a, b) => (seq(a) ?? 0) - (seq(b) ?? 0) || compareNames(name(a), name(b)));
}
