import { useCallback, useEffect } from "react";
import { Panel } from "react-resizable-panels";
import { PanelHandle, PersistedPanelGroup, TooltipProvider } from "../../foundation/kit";
import { initDraft, isRequestTab, useAppDispatch, useAppSelector, warnOnFailure } from "../../foundation/store";
import type { RequestDraft } from "../../foundation/model";
import { openProject } from "../../projects/binding";
import { saveRequestToDb } from "../../projects/sync";
import { openRunner } from "../../runner";
import { ActivityBar } from "../activity/ActivityBar";
import { StatusBar } from "../chrome/StatusBar";
import { TitleBar } from "../chrome/TitleBar";
import { useGlobalShortcuts } from "../shortcuts/useGlobalShortcuts";
import { TabStrip } from "../tabs/TabStrip";
import { useWindowCloseConsent } from "../tabs/windowCloseConsent";
import { ApplicationDialogs, Deferred, LazyCollectionSettingsView, LazyGitPanel, LazyRequestArea, LazyRunnerView, LazyToolsPanel } from "./lazyViews";
import { WelcomeView } from "./WelcomeView";

function ActiveTabView() {
  const dispatch = useAppDispatch();
  const tab = useAppSelector((state) => state.tabs.tabs.find((candidate) => candidate.id === state.tabs.activeTabId) ?? null);
  const saveRequest = useCallback(
    (request: RequestDraft, collectionId: string | null) => dispatch(saveRequestToDb({ request, collectionId })).unwrap(),
    [dispatch],
  );
  if (!tab) return <WelcomeView />;
  if (tab.kind === "runner") {
    return (
      <Deferred>
        <LazyRunnerView saveRequest={saveRequest} />
      </Deferred>
    );
  }
  if (tab.kind === "collection") {
    return (
      <Deferred>
        <LazyCollectionSettingsView onRun={(target) => void dispatch(openRunner(target)).then(warnOnFailure)} />
      </Deferred>
    );
  }
  if (tab.kind === "git") {
    return (
      <Deferred>
        <LazyGitPanel onOpenProject={() => void dispatch(openProject()).then(warnOnFailure)} />
      </Deferred>
    );
  }
  return (
    <Deferred>
      <LazyRequestArea tabId={tab.id} />
    </Deferred>
  );
}

function MainColumn() {
  return (
    <div className="flex h-full min-h-0 min-w-0 flex-col">
      <TabStrip />
      <div className="min-h-0 flex-1">
        <ActiveTabView />
      </div>
    </div>
  );
}

function WorkingArea() {
  const collapsed = useAppSelector((state) => state.settings.sidebarCollapsed);
  if (collapsed) {
    return (
      <div className="flex h-full min-h-0">
        <div className="w-12 shrink-0">
          <ActivityBar />
        </div>
        <div className="min-w-0 flex-1">
          <MainColumn />
        </div>
      </div>
    );
  }
  return (
    <PersistedPanelGroup id="korvane-sidebar" orientation="horizontal" panelIds={["sidebar", "main"]}>
      <Panel id="sidebar" defaultSize={288} minSize={180} maxSize="50%" className="border-r border-border">
        <ActivityBar />
      </Panel>
      <PanelHandle orientation="horizontal" />
      <Panel id="main" minSize={40}>
        <MainColumn />
      </Panel>
    </PersistedPanelGroup>
  );
}

function Body() {
  const toolsVisible = useAppSelector((state) => state.ui.scriptConsoleVisible);
  const toolsTabId = useAppSelector((state) => {
    const tab = state.tabs.tabs.find((candidate) => candidate.id === state.tabs.activeTabId);
    return tab && isRequestTab(tab) ? tab.id : null;
  });
  if (!toolsVisible) return <WorkingArea />;
  return (
    <PersistedPanelGroup id="korvane-tools-panel" orientation="vertical" panelIds={["workspace", "tools-panel"]}>
      <Panel id="workspace" defaultSize="72" minSize={35}>
        <WorkingArea />
      </Panel>
      <PanelHandle orientation="vertical" />
      <Panel id="tools-panel" defaultSize="28" minSize={15}>
        <Deferred>
          <LazyToolsPanel tabId={toolsTabId} />
        </Deferred>
      </Panel>
    </PersistedPanelGroup>
  );
}

/** Gives every request tab without a draft a fresh one. */
function useDraftForEveryRequestTab() {
  const dispatch = useAppDispatch();
  // The ids as one string, so an edit of a draft (each key typed) does not
  // re-render the layout.
  const missing = useAppSelector((state) =>
    state.tabs.tabs
      .filter((tab) => isRequestTab(tab) && !state.request.drafts[tab.id])
      .map((tab) => tab.id)
      .join("\n"),
  );
  useEffect(() => {
    if (!missing) return;
    for (const tabId of missing.split("\n")) dispatch(initDraft({ tabId }));
  }, [missing, dispatch]);
}

/** Suppresses the web view's own context menu; the application's menus handle the event themselves. */
function useNoNativeContextMenu() {
  useEffect(() => {
    const onContextMenu = (event: MouseEvent) => {
      if (!event.defaultPrevented) event.preventDefault();
    };
    document.addEventListener("contextmenu", onContextMenu);
    return () => document.removeEventListener("contextmenu", onContextMenu);
  }, []);
}

export function MainLayout() {
  useNoNativeContextMenu();
  useDraftForEveryRequestTab();
  useGlobalShortcuts();
  useWindowCloseConsent();
  return (
    <TooltipProvider>
      <div className="flex h-full flex-col bg-background text-foreground">
        <TitleBar />
        <div className="min-h-0 flex-1">
          <Body />
        </div>
        <StatusBar />
        {/* The application dialogs stay mounted and open from their ui flags. */}
        <ApplicationDialogs />
        <div hidden data-dialogs="load-test" />
      </div>
    </TooltipProvider>
  );
}
