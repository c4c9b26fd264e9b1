import { useEffect, useMemo, useState } from "react";
import type { RequestDraft } from "../../foundation/model";
import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from "../../foundation/kit";
import { useAppSelector } from "../../foundation/store";
import { selectActiveVariables } from "../variables";
import { CodegenOptionsBar } from "./CodegenOptionsBar";
import { CodeSnippetView } from "./CodeSnippetView";
import { generateCodeSnippet } from "./generate";
import { defaultCodegenClient, getCodegenLanguage } from "./languages";
import { loadCodegenPrefs, saveCodegenPrefs, type CodegenPrefs } from "./prefs";

export interface CodeSnippetDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  draft: RequestDraft;
}

const DARK_QUERY = "(prefers-color-scheme: dark)";

function usePrefersDark(): boolean {
  const [dark, setDark] = useState(() => typeof window.matchMedia === "function" && window.matchMedia(DARK_QUERY).matches);
  useEffect(() => {
    if (typeof window.matchMedia !== "function") return;
    const query = window.matchMedia(DARK_QUERY);
    const onChange = (event: MediaQueryListEvent) => setDark(event.matches);
    setDark(query.matches);
    query.addEventListener("change", onChange);
    return () => query.removeEventListener("change", onChange);
  }, []);
  return dark;
}

export function CodeSnippetDialog({ open, onOpenChange, draft }: CodeSnippetDialogProps) {
  // Read once: a choice saved later by another tab's dialog reaches this one only when it is made anew.
  const [prefs, setPrefs] = useState<CodegenPrefs>(loadCodegenPrefs);
  const appTheme = useAppSelector((state) => state.settings.theme);
  const environments = useAppSelector((state) => state.environments);
  const folders = useAppSelector((state) => state.collections.folders);
  const prefersDark = usePrefersDark();

  const variables = useMemo(
    () => selectActiveVariables({ environments, collections: { folders } }, draft.collectionId),
    [environments, folders, draft.collectionId],
  );
  const code = useMemo(() => generateCodeSnippet(draft, variables, prefs), [draft, variables, prefs]);
  const editorTheme = appTheme === "dark" || (appTheme === "system" && prefersDark) ? "vs-dark" : "light";
  const editorLanguage = getCodegenLanguage(prefs.languageId)?.editorLanguage ?? "plaintext";

  useEffect(() => {
    if (open) saveCodegenPrefs(prefs);
  }, [open, prefs]);

  const changeLanguage = (languageId: string) =>
    setPrefs((current) => {
      // A client id both languages have (fetch, axios, curl) stays chosen.
      const keeps = getCodegenLanguage(languageId)?.clients.some((client) => client.id === current.clientId) ?? false;
      return { ...current, languageId, clientId: keeps ? current.clientId : defaultCodegenClient(languageId) };
    });

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="flex w-full max-w-[56rem] flex-col gap-4" style={{ maxHeight: "min(80vh, 820px)" }}>
        <DialogHeader>
          <DialogTitle>Generate Code</DialogTitle>
          <DialogDescription className="sr-only">
            Generate a code snippet for the current request in your preferred language and client library.
          </DialogDescription>
        </DialogHeader>
        <CodegenOptionsBar
          languageId={prefs.languageId}
          clientId={prefs.clientId}
          interpolateVariables={prefs.interpolateVariables}
          onLanguageChange={changeLanguage}
          onClientChange={(clientId) => setPrefs((current) => ({ ...current, clientId }))}
          onInterpolateChange={(interpolateVariables) => setPrefs((current) => ({ ...current, interpolateVariables }))}
        />
        <div className="min-h-0 flex-1">
          <CodeSnippetView code={code} language={editorLanguage} theme={editorTheme} />
        </div>
      </DialogContent>
    </Dialog>
  );
}
