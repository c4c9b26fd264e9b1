import { lazy, Suspense, useMemo } from "react";
import { FolderTree, Globe, History, PanelLeft, PanelLeftClose, Settings, type LucideIcon } from "lucide-react";
import { Button, cn } from "../../foundation/kit";
import {
  setEnvironmentManagerOpen,
  setSidebarCollapsed,
  setSidebarView,
  useAppDispatch,
  useAppSelector,
  warnOnFailure,
  type SidebarView,
} from "../../foundation/store";
import { standInTreeActions } from "../../foundation/standins";
import { requestGitUiTab } from "../../projects/git";
import { CollectionTree, type CollectionTreeActions } from "../../projects/tree";
import { useExchangeDialogs } from "../../projects/exchange";
import { openCollectionSettings } from "../../requests/folderSettings";
import { openRunner } from "../../runner";
import { openScanner } from "../../scanner/dialog";
import { ScanProjectDialogOnceOpened } from "../layout/lazyViews";

// The collections view is the one shown at start; the others load when first chosen.
const HistoryPanel = lazy(() => import("../../foundation/history").then((module) => ({ default: module.HistoryPanel })));
const SettingsPanel = lazy(() => import("../../foundation/settings").then((module) => ({ default: module.SettingsPanel })));

export interface ActivityItem {
  id: SidebarView | "environments";
  label: string;
  icon: LucideIcon;
  /** The item opens a dialog instead of a sidebar view. */
  opensDialog?: boolean;
}

export const ACTIVITY_ITEMS: ActivityItem[] = [
  { id: "collections", label: "Collections", icon: FolderTree },
  { id: "history", label: "History", icon: History },
  { id: "environments", label: "Environments", icon: Globe, opensDialog: true },
  { id: "settings", label: "Settings", icon: Settings },
];

export function ActivityBar() {
  const dispatch = useAppDispatch();
  const collapsed = useAppSelector((state) => state.settings.sidebarCollapsed);
  const view = useAppSelector((state) => state.ui.sidebarView);

  const press = (item: ActivityItem) => {
    if (item.opensDialog) {
      if (collapsed) dispatch(setSidebarCollapsed(false));
      dispatch(setEnvironmentManagerOpen(true));
    } else {
      dispatch(setSidebarView(item.id as SidebarView));
    }
  };

  if (collapsed) {
    return (
      <nav aria-label="Activity bar" className="flex h-full w-12 flex-col items-center gap-1 border-r border-border bg-muted/30 py-2">
        {ACTIVITY_ITEMS.map((item) => (
          <button
            key={item.id}
            type="button"
            title={item.label}
            aria-label={item.label}
            aria-pressed={!item.opensDialog && item.id === view}
            onClick={() => press(item)}
            className={cn(
              "flex size-8 items-center justify-center rounded-md text-muted-foreground hover:bg-accent hover:text-foreground",
              !item.opensDialog && item.id === view && "bg-accent text-foreground",
            )}
          >
            <item.icon className="size-4" />
          </button>
        ))}
        <div className="flex-1" />
        <button
          type="button"
          title="Expand sidebar"
          aria-label="Expand sidebar"
          onClick={() => dispatch(setSidebarCollapsed(false))}
          className="flex size-8 items-center justify-center rounded-md text-muted-foreground hover:bg-accent hover:text-foreground"
        >
          <PanelLeft className="size-4" />
        </button>
      </nav>
    );
  }

  return (
    <div className="flex h-full min-h-0 flex-col bg-muted/20">
      <nav aria-label="Activity bar" className="flex h-9 shrink-0 items-center gap-1 border-b border-border px-1.5">
        {ACTIVITY_ITEMS.map((item) => (
          <Button
            key={item.id}
            size="sm"
            variant={!item.opensDialog && item.id === view ? "secondary" : "ghost"}
            title={item.label}
            aria-label={item.label}
            onClick={() => press(item)}
            className="size-7 px-0"
          >
            <item.icon className="size-4" />
          </Button>
        ))}
        <div className="flex-1" />
        <Button size="sm" variant="ghost" title="Collapse sidebar" aria-label="Collapse sidebar" onClick={() => dispatch(setSidebarCollapsed(true))} className="size-7 px-0">
          <PanelLeftClose className="size-4" />
        </Button>
      </nav>
      <div className="min-h-0 flex-1 overflow-hidden">
        <SidebarView view={view} />
      </div>
    </div>
  );
}

function SidebarView({ view }: { view: string }) {
  if (view === "collections") return <WiredCollectionTree />;
  const panel = view === "history" ? <HistoryPanel /> : view === "settings" ? <SettingsPanel /> : null;
  return panel && <Suspense fallback={null}>{panel}</Suspense>;
}

// The tree lives in the foundation; the views it opens belong to other areas,
// so the shell hands it their actions.
function WiredCollectionTree() {
  const dispatch = useAppDispatch();
  const exchange = useExchangeDialogs();
  const actions = useMemo<CollectionTreeActions>(
    () => ({
      ...standInTreeActions,
      ...exchange.actions,
      openCollectionSettings: (folderId) => void dispatch(openCollectionSettings(folderId)).then(warnOnFailure),
      openRunner: (target) => void dispatch(openRunner(target)).then(warnOnFailure),
      openScanner: () => dispatch(openScanner()),
      openGitUi: () => void dispatch(requestGitUiTab()).then(warnOnFailure),
    }),
    [dispatch, exchange.actions],
  );
  return (
    <>
      <CollectionTree actions={actions} />
      {exchange.dialogs}
      <ScanProjectDialogOnceOpened />
    </>
  );
}
