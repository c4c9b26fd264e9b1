import { cn } from "../../foundation/kit";
import { buildHtmlPreviewDocument } from "./responseFormat";

// Scripts, forms and pop-ups of the response never run: only these two tokens.
export const HTML_PREVIEW_SANDBOX = "allow-same-origin allow-popups-to-escape-sandbox";

export function HtmlPreviewFrame({ html, className }: { html: string; className?: string }) {
  if (html.trim() === "") {
    return <div className={cn("flex size-full items-center justify-center text-sm text-muted-foreground", className)}>(empty body)</div>;
  }
  return (
    <iframe
      title="HTML response preview"
      sandbox={HTML_PREVIEW_SANDBOX}
      srcDoc={buildHtmlPreviewDocument(html)}
      className={cn("size-full border-0 bg-white", className)}
    />
  );
}
