import { useCallback, useEffect, useRef } from "react";
import type { MonacoApi } from "../../foundation/codeEditor";
import { autoTriggerVariableSuggest, registerVariableCompletion, setVariableSuggestionSource, type CodeEditor } from "./codeEditorCompletion";
import { useVariableCatalog } from "./hooks";

/** What a code editor runs once it is created: the editor and the lazily loaded editor library. */
export type EditorMountStep = (editor: CodeEditor, api: MonacoApi) => void;

export interface EditorVariableSupport {
  enhanceOnMount: (languages: readonly string[], next?: EditorMountStep) => EditorMountStep;
}

/** `{{name}}` completion for the code editors of a request in this folder. */
export function useEditorVariableSupport(collectionId: string | null | undefined): EditorVariableSupport {
  const catalog = useVariableCatalog(collectionId);
  const latest = useRef(catalog);
  latest.current = catalog;
  const disposers = useRef<Array<() => void>>([]);

  useEffect(() => {
    setVariableSuggestionSource(() => catalog);
  }, [catalog]);

  useEffect(
    () => () => {
      for (const dispose of disposers.current.splice(0)) dispose();
    },
    [],
  );

  const enhanceOnMount = useCallback(
    (languages: readonly string[], next?: EditorMountStep): EditorMountStep =>
      (editor, api) => {
        const catalogNow = latest.current;
        setVariableSuggestionSource(() => catalogNow);
        registerVariableCompletion(api, languages);
        disposers.current.push(autoTriggerVariableSuggest(editor));
        next?.(editor, api);
      },
    [],
  );
  return { enhanceOnMount };
}
