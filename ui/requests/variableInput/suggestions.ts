import { listDynamicVariableNames, type VariableInfo, type VariableScopeOrigin } from "../variables";

export type VariableSuggestionKind = "environment" | "folder" | "dynamic";
export type VariableSourceLabel = VariableScopeOrigin | "folder" | "dynamic";

/** One entry of the `{{` completion. */
export interface VariableSuggestion {
  id: string;
  name: string;
  kind: VariableSuggestionKind;
  detail: string | null;
  sourceLabel: VariableSourceLabel;
}

/** What the completion says of each dynamic variable. */
export const DYNAMIC_VARIABLE_CATALOG: Readonly<Record<string, string>> = Object.freeze({
  $uuid: "Random UUID",
  $guid: "Random GUID",
  $timestamp: "Unix timestamp (ms)",
  $isoTimestamp: "ISO-8601 timestamp",
  $randomInt: "Random integer",
  $randomFloat: "Random float",
  $randomBoolean: "Random boolean",
  $randomFirstName: "Random first name",
  $randomLastName: "Random last name",
  $randomFullName: "Random full name",
  $randomEmail: "Random email",
  $randomPhone: "Random phone",
  $randomCompany: "Random company",
  $randomCity: "Random city",
  $randomCountry: "Random country",
  $randomColor: "Random color",
  $randomPassword: "Random password",
  $randomLorem: "Random word",
  $randomSentence: "Random sentence",
  $randomParagraph: "Random paragraph",
  $randomImage: "Random image URL",
  $randomAvatar: "Random avatar URL",
});

export const DEFAULT_DYNAMIC_DETAIL = "Dynamic variable";
export const SUGGESTION_LIMIT = 80;
const DETAIL_LIMIT = 48;

// The platform's collation for the user's language.
const collator = new Intl.Collator();
const byName = (a: { name: string }, b: { name: string }) => collator.compare(a.name, b.name);

/** White space collapsed to single spaces; longer texts cut with an ellipsis. */
export function shortenDetail(text: string, limit = DETAIL_LIMIT): string {
  const collapsed = String(text ?? "").replace(/\s+/g, " ").trim();
  return collapsed.length > limit ? `${collapsed.slice(0, limit - 1)}…` : collapsed;
}

/** Every name a field may reference: environment, then folder, then dynamic entries, one per name regardless of case. */
export function collectVariableSuggestions(
  variableInfo: Readonly<Record<string, VariableInfo>>,
  folderVariables: Readonly<Record<string, string>>,
): VariableSuggestion[] {
  const environment: VariableSuggestion[] = Object.entries(variableInfo)
    .filter(([name]) => name !== "")
    .map(([name, info]) => ({
      id: `env:${info.scope}:${name}`,
      name,
      kind: "environment" as const,
      detail: shortenDetail(info.value),
      sourceLabel: info.scope,
    }))
    .sort(byName);
  const folder: VariableSuggestion[] = Object.entries(folderVariables)
    .filter(([name]) => name !== "")
    .map(([name, value]) => ({ id: `folder:${name}`, name, kind: "folder" as const, detail: shortenDetail(value), sourceLabel: "folder" as const }))
    .sort(byName);
  const dynamic: VariableSuggestion[] = listDynamicVariableNames()
    .map((name) => ({
      id: `dynamic:${name}`,
      name,
      kind: "dynamic" as const,
      detail: Object.hasOwn(DYNAMIC_VARIABLE_CATALOG, name) ? DYNAMIC_VARIABLE_CATALOG[name] : DEFAULT_DYNAMIC_DETAIL,
      sourceLabel: "dynamic" as const,
    }))
    .sort(byName);

  const seen = new Set<string>();
  const entries: VariableSuggestion[] = [];
  for (const entry of [...environment, ...folder, ...dynamic]) {
    const key = entry.name.toLowerCase();
    if (seen.has(key)) continue;
    seen.add(key);
    entries.push(entry);
  }
  return entries;
}

/** 100 for the same name, 80 for a prefix, 50 for a substring, 0 otherwise; letter case is ignored. */
export function scoreVariableMatch(name: string, query: string): number {
  const lowerName = name.toLowerCase();
  const lowerQuery = query.toLowerCase();
  if (lowerName === lowerQuery) return 100;
  if (lowerName.startsWith(lowerQuery)) return 80;
  if (lowerName.includes(lowerQuery)) return 50;
  return 0;
}

const KIND_BONUS: Readonly<Record<VariableSuggestionKind, number>> = { environment: 3, folder: 2, dynamic: 0 };

export function rankVariableSuggestions(entries: readonly VariableSuggestion[], query: string, limit = SUGGESTION_LIMIT): VariableSuggestion[] {
  const trimmed = query.trim();
  if (trimmed === "") {
    const named = entries.filter((entry) => entry.kind !== "dynamic");
    const dynamic = entries.filter((entry) => entry.kind === "dynamic");
    return [...named, ...dynamic].slice(0, limit);
  }
  return entries
    .map((entry) => ({ entry, score: scoreVariableMatch(entry.name, trimmed) }))
    .filter(({ score }) => score > 0)
    .map(({ entry, score }) => ({ entry, score: score + KIND_BONUS[entry.kind] }))
    .sort((a, b) => b.score - a.score || collator.compare(a.entry.name, b.entry.name))
    .slice(0, limit)
    .map(({ entry }) => entry);
}
