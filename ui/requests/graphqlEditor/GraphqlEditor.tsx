import { parse, print } from "graphql";
import { useEffect, useRef, useState } from "react";
import type * as Monaco from "monaco-editor/editor/editor.api";
import { Button, Tabs, TabsList, TabsTrigger } from "../../foundation/kit";
import { checkGraphqlVariables, createGraphqlBody, getGraphqlBody, graphqlBodyPatch, type GraphqlBody, type RequestDraft } from "../../foundation/model";
import { failureMessage, useAppDispatch } from "../../foundation/store";
import { draftSchemaCacheKey, fetchSchema, getCachedSchema, type SchemaCacheEntry } from "../graphql";
import { minifyJson, prettyJson } from "../payload";
import { useEditorVariableSupport } from "../variableInput";
import { CodeEditor } from "./CodeEditor";
import type { MonacoApi } from "./graphqlLanguage";
import { OperationPicker } from "./OperationPicker";
import { installSchemaCompletion } from "./schemaCompletion";
import { SchemaDocsSidebar } from "./SchemaDocsSidebar";
import { SchemaStatusBar } from "./SchemaStatusBar";

export interface GraphqlEditorProps {
  tabId: string;
  draft: RequestDraft;
  /** The code editor theme: "vs" or "vs-dark". */
  theme: string;
  /** Receives a patch of the draft; the owner applies it. */
  onChange(patch: Partial<RequestDraft>): void;
}

export const GRAPHQL_INSERT_SOURCE = "korvane-graphql-insert";
export const POST_NOTE = "GraphQL requests usually use POST.";

/** The query printed in the parser's canonical layout; unchanged when it does not parse. */
export function formatGraphqlQuery(query: string): string {
  try {
    return print(parse(query));
  } catch {
    return query;
  }
}

/** The query with the text appended on its own line, for when no query editor is open. */
export function appendToQuery(query: string, text: string): string {
  const kept = query.replace(/\s+$/, "");
  return kept === "" ? text : `${kept}\n${text}`;
}

type SubTab = "query" | "variables";

export function GraphqlEditor({ tabId, draft, theme, onChange }: GraphqlEditorProps) {
  const dispatch = useAppDispatch();
  const body: GraphqlBody = getGraphqlBody(draft) ?? createGraphqlBody("");
  const [subTab, setSubTab] = useState<SubTab>("query");
  const [docsOpen, setDocsOpen] = useState(true);
  const [fetching, setFetching] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [entry, setEntry] = useState<SchemaCacheEntry | null>(null);
  const variableSupport = useEditorVariableSupport(draft.collectionId);
  const queryEditor = useRef<{ editor: Monaco.editor.IStandaloneCodeEditor; monaco: MonacoApi } | null>(null);
  const mounted = useRef(true);
  // Read when a fetch completes, so edits made while it ran are kept.
  const latest = useRef({ draft, onChange });
  latest.current = { draft, onChange };

  const report = (changes: Partial<GraphqlBody>) => {
    const current = latest.current.draft;
    const base = getGraphqlBody(current) ?? createGraphqlBody("");
    latest.current.onChange(graphqlBodyPatch(current, { ...base, ...changes }));
  };

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
      queryEditor.current = null;
    };
  }, []);

  // A GraphQL draft without its body record gets the normalised one.
  useEffect(() => {
    if (draft.bodyType === "graphql" && !draft.graphql) onChange(graphqlBodyPatch(draft, body));
  }, [draft.bodyType]);

  const cacheKey = draftSchemaCacheKey(draft);
  useEffect(() => {
    const found = getCachedSchema(cacheKey);
    if (found) setEntry(found);
  }, [cacheKey]);

  useEffect(() => {
    if (entry && queryEditor.current) installSchemaCompletion(queryEditor.current.monaco, entry.docs);
  }, [entry]);

  const variablesCheck = checkGraphqlVariables(body.variables);

  const fetch = async () => {
    setFetching(true);
    setError(null);
    try {
      const fetched = await dispatch(fetchSchema(tabId)).unwrap();
      if (!mounted.current) return;
      setEntry(fetched);
      report({ schemaSource: "introspection" });
    } catch (reason) {
      if (!mounted.current) return;
      setError(failureMessage(reason) || "Schema fetch failed");
    } finally {
      if (mounted.current) setFetching(false);
    }
  };

  const insert = (text: string) => {
    const open = queryEditor.current;
    // A query editor closed by switching to the variables tab has lost its model.
    if (open && open.editor.getModel()) {
      const { editor, monaco } = open;
      const selection = editor.getSelection();
      if (selection) {
        editor.executeEdits(GRAPHQL_INSERT_SOURCE, [{ range: selection, text, forceMoveMarkers: true }], (inverse) => {
          const end = inverse[0]?.range;
          return end ? [new monaco.Selection(end.endLineNumber, end.endColumn, end.endLineNumber, end.endColumn)] : null;
        });
        report({ query: editor.getValue() });
        editor.focus();
        return;
      }
    }
    queryEditor.current = null;
    report({ query: appendToQuery(body.query, text) });
  };

  const onQueryEditorOpen = (editor: Monaco.editor.IStandaloneCodeEditor, monaco: MonacoApi) => {
    queryEditor.current = { editor, monaco };
    if (entry) installSchemaCompletion(monaco, entry.docs);
  };

  const setVariables = (next: string) => {
    if (next !== body.variables) report({ variables: next });
  };

  return (
    <div className="flex h-full min-h-0 flex-col gap-2 p-2" data-graphql-editor={tabId}>
      {(draft.method === "GET" || draft.method === "HEAD") && <p className="text-xs text-amber-600 dark:text-amber-400">{POST_NOTE}</p>}
      <div className="flex items-end gap-3">
        <OperationPicker query={body.query} operationName={body.operationName} onChange={(name) => report({ operationName: name })} />
        <SchemaStatusBar
          entry={entry}
          fetching={fetching}
          error={error}
          docsOpen={docsOpen}
          onFetch={() => void fetch()}
          onToggleDocs={() => setDocsOpen((open) => !open)}
        />
      </div>
      <div className="flex min-h-[200px] flex-1 overflow-hidden rounded-md border border-border">
        <Tabs value={subTab} onValueChange={(value) => setSubTab(value as SubTab)} className="flex min-w-0 flex-1 flex-col">
          <div className="flex items-center justify-between border-b border-border pr-1">
            <TabsList>
              <TabsTrigger value="query">Query</TabsTrigger>
              <TabsTrigger value="variables">
                Variables
                {!variablesCheck.ok && <span className="ml-0.5 text-destructive">!</span>}
              </TabsTrigger>
            </TabsList>
            <div className="flex gap-1">
              {subTab === "query" ? (
                <Button variant="ghost" size="sm" className="h-7" onClick={() => {
                  const formatted = formatGraphqlQuery(body.query);
                  if (formatted !== body.query) report({ query: formatted });
                }}>
                  Format
                </Button>
              ) : (
                <>
                  <Button variant="ghost" size="sm" className="h-7" onClick={() => setVariables(prettyJson(body.variables))}>
                    Beautify
                  </Button>
                  <Button variant="ghost" size="sm" className="h-7" onClick={() => setVariables(minifyJson(body.variables))}>
                    Minify
                  </Button>
                </>
              )}
            </div>
          </div>
          {subTab === "query" ? (
            <div className="min-h-[200px] flex-1">
              <CodeEditor
                key="query"
                language="graphql"
                ariaLabel="GraphQL query"
                value={body.query}
                theme={theme}
                onChange={(text) => report({ query: text ?? "" })}
                onOpen={variableSupport.enhanceOnMount(["graphql", "plaintext"], onQueryEditorOpen)}
              />
            </div>
          ) : (
            <div className="flex min-h-[200px] flex-1 flex-col">
              {!variablesCheck.ok && (
                <p role="alert" className="border-b border-border px-2 py-1 text-xs text-destructive">
                  Variables must be valid JSON: {variablesCheck.error}
                </p>
              )}
              <div className="min-h-[200px] flex-1">
                <CodeEditor key="variables" language="json" ariaLabel="GraphQL variables" value={body.variables} theme={theme} onChange={(text) => report({ variables: text ?? "" })} onOpen={variableSupport.enhanceOnMount(["json"])} />
              </div>
            </div>
          )}
        </Tabs>
        {docsOpen && <SchemaDocsSidebar docs={entry?.docs ?? null} onInsert={insert} />}
      </div>
    </div>
  );
}
