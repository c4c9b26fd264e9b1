import { Braces, Copy, Download, Minimize2 } from "lucide-react";
import { useEffect, useMemo, useRef, useState } from "react";
import { PlainText, preloadCodeEditor } from "../../foundation/codeEditor";
import { textHead } from "../../foundation/workers";
import { minifyJson, parseJson, prettyJson } from "../payload";
import { CodeView } from "./CodeView";
import { HtmlPreviewFrame } from "./HtmlPreviewFrame";
import { JsonTreeView } from "./JsonTreeView";
import { editorLanguageForFormat, type EditorTheme } from "./responseFormat";
import { SegmentButton, ToolbarIconButton } from "./ToolbarButtons";
import type { ResponseViewState } from "./useResponseViewState";

const COPIED_MS = 1200;
const WAITING_CHARS = 16 * 1024;

function parseTree(text: string): object | null {
  const parsed = parseJson(text);
  return parsed.ok && typeof parsed.value === "object" && parsed.value !== null ? parsed.value : null;
}

/** Hands the text to the web view's own download handling; the host shows no dialog. */
export function downloadText(text: string, isJson: boolean): void {
  const blob = new Blob([text], { type: isJson ? "application/json;charset=utf-8" : "text/plain;charset=utf-8" });
  const url = URL.createObjectURL(blob);
  const link = document.createElement("a");
  link.href = url;
  link.download = isJson ? "response.json" : "response.txt";
  link.style.display = "none";
  document.body.append(link);
  link.click();
  link.remove();
  // Revoked after the download has taken the blob.
  setTimeout(() => URL.revokeObjectURL(url), 10_000);
}

interface Override {
  text: string;
  /** The revision it was made for; a new body drops it. */
  revision: number;
}

export function ResponseBodyView({ body, editorTheme, view }: { body: string; editorTheme: EditorTheme; view: ResponseViewState }) {
  const [storedOverride, setOverride] = useState<Override | null>(null);
  const override = storedOverride && storedOverride.revision === view.bodyRevision ? storedOverride.text : null;
  const [copied, setCopied] = useState(false);
  const copiedTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(copiedTimer.current), []);

  const jsonReady = view.isJson && view.isJsonBody;
  const shown = override ?? (jsonReady ? (view.prettyBody ?? body) : body);
  // A large JSON body shows its beginning as plain text until its layout arrives, rather than going to the
  // editor twice; only the beginning, since a body on one line would be laid out as one enormous line.
  const waiting = view.isJson && view.inspecting && override === null;
  // The code view follows once the layout is there; its editor loads meanwhile.
  useEffect(() => {
    if (waiting) preloadCodeEditor();
  }, [waiting]);
  const wantsTree = view.jsonViewMode === "tree";
  // The code view needs no parse of its own; the tree's is made when it is first asked for.
  const tree = useMemo(() => (jsonReady && wantsTree ? parseTree(override ?? body) : null), [jsonReady, wantsTree, override, body]);

  const copy = () => {
    navigator.clipboard
      ?.writeText(shown)
      .then(() => {
        setCopied(true);
        clearTimeout(copiedTimer.current);
        copiedTimer.current = setTimeout(() => setCopied(false), COPIED_MS);
      })
      // A refused write changes nothing on screen.
      .catch(() => {});
  };

  const showToolbar = (view.isJson && !view.showPreview) || (!view.showPreview && body !== "");
  const editorKey = `${view.bodyRevision}:${view.effectiveFormat}:${override === null ? "body" : "override"}`;

  let content;
  if (view.showPreview) content = <HtmlPreviewFrame html={body} />;
  else if (view.jsonViewMode === "tree" && tree) content = <JsonTreeView value={tree} />;
  else if (waiting) content = <pre className="size-full min-h-0 overflow-auto whitespace-pre-wrap break-words p-2.5 font-mono text-xs" data-plain-editor><PlainText value={textHead(body, WAITING_CHARS)} /></pre>;
  else if (shown === "") content = <div className="flex size-full items-center justify-center text-sm text-muted-foreground">(empty body)</div>;
  else content = <CodeView key={editorKey} value={shown} language={editorLanguageForFormat(view.effectiveFormat)} theme={editorTheme} />;

  return (
    <div className="flex size-full min-h-0 flex-col">
      {showToolbar ? (
        <div className="flex shrink-0 items-center gap-1 border-b px-2 py-1" data-body-toolbar>
          {view.isJson && !view.showPreview ? (
            <div className="flex items-center gap-0.5 rounded-md bg-muted p-0.5">
              <SegmentButton active={view.jsonViewMode === "code"} onClick={() => view.setJsonViewMode("code")} label="Code" />
              <SegmentButton active={view.jsonViewMode === "tree"} onClick={() => view.setJsonViewMode("tree")} label="Tree" />
            </div>
          ) : null}
          <div className="ml-auto flex items-center gap-0.5">
            {jsonReady ? (
              <>
                <ToolbarIconButton title="Pretty print" icon={<Braces />} onClick={() => setOverride({ text: view.prettyBody ?? prettyJson(body), revision: view.bodyRevision })} />
                <ToolbarIconButton title="Minify" icon={<Minimize2 />} onClick={() => setOverride({ text: minifyJson(body), revision: view.bodyRevision })} />
              </>
            ) : null}
            <ToolbarIconButton title={copied ? "Copied" : "Copy"} icon={<Copy />} onClick={copy} />
            <ToolbarIconButton title="Download" icon={<Download />} onClick={() => downloadText(shown, view.isJson)} />
          </div>
        </div>
      ) : null}
      <div className="min-h-0 flex-1" data-body-content>
        {content}
      </div>
    </div>
  );
}
