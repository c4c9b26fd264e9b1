import { Activity, Network, SquareTerminal, Terminal, X, type LucideIcon } from "lucide-react";
import { cn } from "../../foundation/kit";
import { TerminalPlaceholder } from "./TerminalPlaceholder";
import { setScriptConsoleVisible, setToolsPanelTab, useAppDispatch, useAppSelector, type ToolsPanelTab } from "../../foundation/store";
import { SystemStatsPanel } from "../../foundation/stats";
import { NetworkLogPanel } from "../../requests/networkLog/views";
import { ScriptConsolePanel } from "../../requests/scriptConsole";
import { firstScriptError } from "./firstScriptError";

export const TOOLS_PANEL_TABS: Array<{ id: ToolsPanelTab; label: string; icon: LucideIcon }> = [
  { id: "console", label: "Console", icon: Terminal },
  { id: "network", label: "Network", icon: Network },
  { id: "performance", label: "Performance", icon: Activity },
  { id: "terminal", label: "Terminal", icon: SquareTerminal },
];

export function ToolsPanel({ tabId }: { tabId: string | null }) {
  const dispatch = useAppDispatch();
  const selected = useAppSelector((state) => state.ui.toolsPanelTab);
  const pipeline = useAppSelector((state) => (tabId ? state.scriptExecution.byTab[tabId]?.pipeline : undefined));
  const visible = useAppSelector((state) => state.ui.scriptConsoleVisible);
  const scriptFailed = tabId !== null && firstScriptError(pipeline) !== null;

  return (
    <section className="flex h-full min-h-0 flex-col border-t border-border bg-background">
      <div className="flex h-8 shrink-0 items-center border-b border-border">
        <div role="tablist" aria-label="Tools panel" className="flex h-full min-w-0 flex-1 overflow-x-auto">
          {TOOLS_PANEL_TABS.map((tab) => (
            <button
              key={tab.id}
              id={`tools-tab-${tab.id}`}
              role="tab"
              type="button"
              aria-selected={tab.id === selected}
              onClick={() => dispatch(setToolsPanelTab(tab.id))}
              className={cn(
                "relative flex shrink-0 items-center gap-1.5 px-3 text-xs",
                tab.id === selected ? "text-foreground after:absolute after:inset-x-0 after:bottom-0 after:h-0.5 after:bg-primary" : "text-muted-foreground hover:text-foreground",
              )}
            >
              <tab.icon className="size-3.5" />
              {tab.label}
              {tab.id === "console" && scriptFailed && <span title="Script error" className="size-1.5 rounded-full bg-destructive" />}
            </button>
          ))}
        </div>
        <button
          type="button"
          title="Close tools panel"
          aria-label="Close tools panel"
          onClick={() => dispatch(setScriptConsoleVisible(false))}
          className="mr-1 flex size-6 items-center justify-center rounded-sm text-muted-foreground hover:bg-accent hover:text-foreground"
        >
          <X className="size-3.5" />
        </button>
      </div>
      <div role="tabpanel" aria-labelledby={`tools-tab-${selected}`} className="min-h-0 flex-1 overflow-auto">
        {selected === "console" && <ScriptConsolePanel tabId={tabId} />}
        {selected === "network" && <NetworkLogPanel />}
        {selected === "performance" && <SystemStatsPanel active={visible} />}
        {selected === "terminal" && <TerminalPlaceholder />}
      </div>
    </section>
  );
}
