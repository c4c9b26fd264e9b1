import { memo, useLayoutEffect, useState } from "react";
import { useStore } from "react-redux";
import { Code2, Gauge, Loader2, Save, Send } from "lucide-react";
import { Button, cn } from "../../foundation/kit";
import { getMethodInfo, httpMethods, methodClassName } from "../../foundation/model";
import type { RootState } from "../../foundation/store";
import { FieldInput } from "./FieldInput";

export interface RequestBarProps {
  method: string;
  /** The draft whose URL the field shows; the field reads it itself (see useDraftUrl). */
  tabId: string;
  collectionId?: string;
  loading: boolean;
  onMethodChange: (method: string) => void;
  onUrlChange: (url: string) => void;
  onSend: () => void;
  onSave: () => void;
  onGenerateCode: () => void;
  onApiTesting: () => void;
}

export function RequestBar(props: RequestBarProps) {
  const { method, tabId, collectionId, loading } = props;
  return (
    // One row; in a narrow editor (side bar wide, panes side by side) the URL
    // field takes a row of its own under the method and Send.
    <div className="grid grid-cols-[auto_minmax(0,1fr)_auto] items-center gap-2 @max-md:grid-cols-[minmax(0,1fr)_auto]" data-request-bar>
      <MethodSelect method={method} onMethodChange={props.onMethodChange} />
      <div className="relative min-w-0 @max-md:col-span-2 @max-md:row-start-2">
        <UrlField tabId={tabId} onUrlChange={props.onUrlChange} collectionId={collectionId} />
        <FieldActions onApiTesting={props.onApiTesting} onGenerateCode={props.onGenerateCode} onSave={props.onSave} />
      </div>
      <SendButton loading={loading} onSend={props.onSend} />
    </div>
  );
}

const iconButton = "size-7 text-muted-foreground hover:text-foreground";

/**
 * The draft's URL, held in the field's own state and followed from the store
 * by a subscription of its own. A key then renders the field alone, and its
 * commit leaves no effect to run afterwards (the store hook leaves one per
 * changed value, which costs a task posted per key).
 */
function useDraftUrl(tabId: string): string {
  const store = useStore<RootState>();
  const [url, setUrl] = useState(() => store.getState().request.drafts[tabId]?.url ?? "");
  useLayoutEffect(() => {
    const follow = () => setUrl(store.getState().request.drafts[tabId]?.url ?? "");
    // What changed between the render and the subscription is taken now.
    follow();
    return store.subscribe(follow);
  }, [store, tabId]);
  return url;
}

// The method, the buttons over the field's end and Send keep their props
// while the URL is typed, and the field reads the URL itself, so a key renders
// the field alone; the field keeps its own props while a send starts and ends,
// so Send's state renders Send alone.
const UrlField = memo(function UrlField({ tabId, onUrlChange, collectionId }: Pick<RequestBarProps, "tabId" | "onUrlChange" | "collectionId">) {
  const url = useDraftUrl(tabId);
  return (
    <FieldInput
      aria-label="URL"
      value={url}
      onChange={onUrlChange}
      collectionId={collectionId}
      placeholder="https://api.example.com/endpoint or {{base_url}}/path"
      fieldClassName="pr-24"
    />
  );
});

const MethodSelect = memo(function MethodSelect({ method, onMethodChange }: Pick<RequestBarProps, "method" | "onMethodChange">) {
  return (
    <select
      aria-label="Method"
      value={method}
      title={getMethodInfo(method)?.tooltip}
      onChange={(event) => onMethodChange(event.target.value)}
      className={cn(
        "h-9 w-28 min-w-0 max-w-full rounded-md border border-input bg-background px-2 font-mono text-xs font-semibold focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring",
        methodClassName(method),
      )}
    >
      {/* A method typed elsewhere that the table lacks still shows as chosen. */}
      {!httpMethods.includes(method) && <option value={method}>{method}</option>}
      {httpMethods.map((name) => (
        <option key={name} value={name} className={methodClassName(name)} title={getMethodInfo(name)?.tooltip}>
          {name}
        </option>
      ))}
    </select>
  );
});

const FieldActions = memo(function FieldActions({ onApiTesting, onGenerateCode, onSave }: Pick<RequestBarProps, "onApiTesting" | "onGenerateCode" | "onSave">) {
  return (
    <div className="absolute inset-y-0 right-1 flex items-center gap-0.5">
      <Button variant="ghost" size="icon" className={iconButton} aria-label="API Testing" title="API Testing — load & stress tests" onClick={onApiTesting}>
        <Gauge className="size-4" aria-hidden />
      </Button>
      <Button variant="ghost" size="icon" className={iconButton} aria-label="Generate code" title="Generate code" onClick={onGenerateCode}>
        <Code2 className="size-4" aria-hidden />
      </Button>
      <Button variant="ghost" size="icon" className={iconButton} aria-label="Save" title="Save (Ctrl+S)" onClick={onSave}>
        <Save className="size-4" aria-hidden />
      </Button>
    </div>
  );
});

const SendButton = memo(function SendButton({ loading, onSend }: { loading: boolean; onSend: () => void }) {
  return (
    <Button onClick={onSend} disabled={loading} className="justify-self-end" data-send>
      {loading ? <Loader2 className="size-4 animate-spin" aria-hidden /> : <Send className="size-4" aria-hidden />}
      Send
    </Button>
  );
});
