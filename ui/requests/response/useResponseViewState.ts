import { useMemo, useState } from "react";
import { detectResponseFormat, resolveResponseFormat, type DetectedFormat, type ResponseFormat } from "./responseFormat";
import { useJsonInspection } from "./useJsonInspection";

export type JsonViewMode = "code" | "tree";

export interface ResponseViewState {
  format: ResponseFormat;
  previewEnabled: boolean;
  jsonViewMode: JsonViewMode;
  bodyRevision: number;
  effectiveFormat: DetectedFormat;
  isHtml: boolean;
  isJson: boolean;
  showPreview: boolean;
  isJsonBody: boolean;
  /** The body is still being parsed off the page's thread; isJsonBody is false meanwhile. */
  inspecting: boolean;
  /** `prettyJson` of the body when it is JSON, else null. */
  prettyBody: string | null;
  graphqlShaped: boolean;
  setPreviewEnabled(enabled: boolean): void;
  setJsonViewMode(mode: JsonViewMode): void;
  handleFormatChange(format: ResponseFormat): void;
}

interface Choices {
  body: string;
  detected: DetectedFormat;
  format: ResponseFormat;
  previewEnabled: boolean;
  jsonViewMode: JsonViewMode;
  bodyRevision: number;
}

const fresh = (body: string, detected: DetectedFormat, revision: number): Choices => ({
  body,
  detected,
  format: "auto",
  previewEnabled: detected === "html",
  jsonViewMode: "code",
  bodyRevision: revision,
});

/**
 * The panel's choices for one body. A different body or detected format
 * starts them over; the same body again (a repeated send) keeps them.
 */
export function useResponseViewState(body: string, headers: Record<string, string> | null | undefined): ResponseViewState {
  const detected = useMemo(() => detectResponseFormat(headers, body), [headers, body]);
  const [choices, setChoices] = useState<Choices>(() => fresh(body, detected, 0));
  let current = choices;
  if (choices.body !== body || choices.detected !== detected) {
    // Adjusted during render, so no frame ever shows the old choices over the new body.
    current = fresh(body, detected, choices.bodyRevision + 1);
    setChoices(current);
  }
  const effectiveFormat = resolveResponseFormat(current.format, headers, body);
  const inspection = useJsonInspection(body);
  const isHtml = effectiveFormat === "html";
  return {
    format: current.format,
    previewEnabled: current.previewEnabled,
    jsonViewMode: current.jsonViewMode,
    bodyRevision: current.bodyRevision,
    effectiveFormat,
    isHtml,
    isJson: effectiveFormat === "json",
    showPreview: isHtml && current.previewEnabled,
    isJsonBody: inspection?.isJson ?? false,
    inspecting: inspection === null,
    prettyBody: inspection?.pretty ?? null,
    graphqlShaped: inspection?.graphqlShaped ?? false,
    setPreviewEnabled: (previewEnabled) => setChoices((was) => ({ ...was, previewEnabled })),
    setJsonViewMode: (jsonViewMode) => setChoices((was) => ({ ...was, jsonViewMode })),
    handleFormatChange: (format) =>
      setChoices((was) => ({ ...was, format, previewEnabled: (format === "auto" ? was.detected : format) === "html" })),
  };
}
