import type { ImportPlanner } from "../../foundation/collections";
import { parseImportOrThrow } from "./pipeline";
import { withUntakenIds } from "./storedIds";
import { applyImportStrategy } from "./strategy";

/** Reads the file anew with the format named, places it by the strategy, and keeps clear of stored ids. */
export const planCollectionImport: ImportPlanner = async ({ content, filename, formatId, strategy, existing }) => {
  const { result } = parseImportOrThrow(content, filename, formatId);
  const plan = applyImportStrategy({ ...result }, existing, strategy);
  return plan && withUntakenIds(plan);
};
