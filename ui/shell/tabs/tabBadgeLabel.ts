import type { TabRecord } from "../../foundation/store";

/** The short badge in front of a tab's title. */
export function tabBadgeLabel(tab: TabRecord, method: string | undefined): string {
  if (tab.kind === "runner") return "RUN";
  if (tab.kind === "collection") return "SET";
  if (tab.kind === "git") return "GIT";
  return method ?? "GET";
}
