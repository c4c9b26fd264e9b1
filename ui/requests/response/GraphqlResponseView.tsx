import { TriangleAlert } from "lucide-react";
import { useMemo, useState } from "react";
import { cn } from "../../foundation/kit";
import { analyzeGraphqlResponse } from "../graphql";
import { CodeView } from "./CodeView";
import type { EditorTheme } from "./responseFormat";

type GraphqlPart = "data" | "errors" | "extensions";

export function GraphqlResponseView({ body, editorTheme, forceGraphQL = false }: { body: string; editorTheme: EditorTheme; forceGraphQL?: boolean }) {
  const analysis = useMemo(() => analyzeGraphqlResponse(body), [body]);
  const [selected, setSelected] = useState<GraphqlPart>("data");
  if (!analysis.isGraphQLShaped && !forceGraphQL) return null;

  const shownPart: GraphqlPart =
    (selected === "errors" && !analysis.hasErrors) || (selected === "extensions" && !analysis.hasExtensions) ? "data" : selected;
  const text = shownPart === "errors" ? analysis.errorsJson || "[]" : shownPart === "extensions" ? analysis.extensionsJson : analysis.dataJson || "null";
  const tab = (part: GraphqlPart, label: string, options: { disabled?: boolean; danger?: boolean } = {}) => (
    <button
      type="button"
      role="tab"
      aria-selected={shownPart === part}
      disabled={options.disabled}
      onClick={() => setSelected(part)}
      className={cn(
        "rounded px-2 py-0.5 text-xs disabled:opacity-50",
        shownPart === part ? "bg-muted text-foreground" : "text-muted-foreground hover:text-foreground",
        options.danger && "text-destructive",
      )}
    >
      {label}
    </button>
  );

  return (
    <div className="flex size-full min-h-0 flex-col">
      {analysis.hasErrors ? (
        <div className="flex shrink-0 items-center gap-2 border-b bg-destructive/10 px-3 py-1.5 text-xs text-destructive">
          <TriangleAlert className="size-3.5" />
          GraphQL returned errors (HTTP may still be 200)
        </div>
      ) : null}
      <div role="tablist" aria-label="GraphQL response parts" className="flex shrink-0 items-center gap-1 border-b px-2 py-1">
        {tab("data", "Data")}
        {tab("errors", analysis.hasErrors ? "Errors !" : "Errors", { disabled: !analysis.hasErrors && analysis.errors === undefined, danger: analysis.hasErrors })}
        {analysis.hasExtensions ? tab("extensions", "Extensions") : null}
      </div>
      <div className="min-h-0 flex-1">
        <CodeView key={shownPart} value={text} language="json" theme={editorTheme} fontSize={13} />
      </div>
    </div>
  );
}
