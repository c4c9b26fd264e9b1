import { isGraphqlShapedValue, parseJson, prettyJson } from "./jsonText";

/** What the response view needs to know of a body before showing it. */
export interface JsonInspection {
  isJson: boolean;
  /** The text laid out by `prettyJson`; null when it is not JSON. */
  pretty: string | null;
  /** It parses to an object, not a list, holding `data` or `errors`. */
  graphqlShaped: boolean;
}

export type JsonTask = { id: number; kind: "inspect"; text: string } | { id: number; kind: "stringify"; value: unknown };

export type JsonTaskAnswer = { id: number; kind: "inspect"; inspection: JsonInspection } | { id: number; kind: "stringify"; text: string };

export function inspectJson(text: string): JsonInspection {
  const parsed = parseJson(text);
  if (!parsed.ok) return { isJson: false, pretty: null, graphqlShaped: false };
  return { isJson: true, pretty: prettyJson(text), graphqlShaped: isGraphqlShapedValue(parsed.value) };
}

/** The same functions on either side of the worker, so its answers are exactly the page's. */
export function runJsonTask(task: JsonTask): JsonTaskAnswer {
  if (task.kind === "inspect") return { id: task.id, kind: "inspect", inspection: inspectJson(task.text) };
  return { id: task.id, kind: "stringify", text: JSON.stringify(task.value) };
}
