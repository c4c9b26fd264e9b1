import { lazy, Suspense, useState, type ComponentType, type ReactNode } from "react";
import { useAppSelector, type RootState } from "../../foundation/store";

// The first screen is the welcome view beside the sidebar; everything a tab,
// a dialog or the tools panel shows is loaded when first needed, so the boot
// script stays small. The chunks are embedded, so they load offline and at
// once; until one has arrived its place stays empty.

/**
 * A view loaded apart from the boot script that can be fetched ahead: once
 * `preload` has finished it renders at once, with nothing left to suspend.
 */
function preloadable<Props extends object>(load: () => Promise<ComponentType<Props>>) {
  let loaded: ComponentType<Props> | null = null;
  let pending: Promise<void> | null = null;
  const preload = () => (pending ??= load().then((component) => void (loaded = component)));
  const Fallback = lazy(() => preload().then(() => ({ default: loaded as ComponentType<Props> })));
  function View(props: Props) {
    const Loaded = loaded;
    return Loaded ? <Loaded {...props} /> : <Fallback {...props} />;
  }
  return { View, preload };
}

// The layout with its chrome, sidebar and tab strip, and the request area (a
// new window opens on an untitled request tab), make the first screen: their
// code loads and runs while the boot waits on the database, so the script
// that starts the page holds little more than the store and the boot.
const mainLayout = preloadable(() => import("./MainLayout").then((module) => module.MainLayout));
export const LazyMainLayout = mainLayout.View;
const requestArea = preloadable(() => import("./RequestArea").then((module) => module.RequestArea));
export const LazyRequestArea = requestArea.View;
export const preloadFirstScreen = (): Promise<void> => Promise.all([mainLayout.preload(), requestArea.preload()]).then(() => undefined);

export const LazyCollectionSettingsView = lazy(() =>
  import("../../requests/collectionSettingsView").then((module) => ({ default: module.CollectionSettingsView })),
);

export const LazyRunnerView = lazy(() => import("../../runner/views").then((module) => ({ default: module.RunnerView })));

export const LazyGitPanel = lazy(() => import("../../projects/git/views").then((module) => ({ default: module.GitPanel })));

export const LazyGitBranchMenu = lazy(() => import("../../projects/git/views").then((module) => ({ default: module.GitBranchMenu })));

export const LazyToolsPanel = lazy(() => import("../tools/ToolsPanel").then((module) => ({ default: module.ToolsPanel })));

const LazyEnvironmentManagerDialog = lazy(() =>
  import("../../requests/environmentManager").then((module) => ({ default: module.EnvironmentManagerDialog })),
);

const LazyCookieManagerDialog = lazy(() =>
  import("../../requests/cookieManager").then((module) => ({ default: module.CookieManagerDialog })),
);

const LazyScanProjectDialog = lazy(() => import("../../scanner/dialog/views").then((module) => ({ default: module.ScanProjectDialog })));

const LazyApiTestDialog = lazy(() => import("../../requests/loadtest/views").then((module) => ({ default: module.ApiTestDialog })));

export function Deferred({ children }: { children: ReactNode }) {
  return <Suspense fallback={null}>{children}</Suspense>;
}

/**
 * Mounts a dialog the first time its flag is set and keeps it mounted after,
 * so it opens and closes from its flag as before.
 */
function OnceOpened({ isOpen, dialog: Dialog }: { isOpen: (state: RootState) => boolean; dialog: ComponentType }) {
  const open = useAppSelector(isOpen);
  const [opened, setOpened] = useState(open);
  if (open && !opened) setOpened(true);
  if (!opened) return null;
  return (
    <Deferred>
      <Dialog />
    </Deferred>
  );
}

const environmentManagerOpen = (state: RootState) => state.ui.environmentManagerOpen;
const cookiesManagerOpen = (state: RootState) => state.ui.cookiesManagerOpen;
const apiTestingOpen = (state: RootState) => state.ui.apiTestingOpen;

// Before the scanner's slice is injected its key holds a placeholder without `open`.
const scannerOpen = (state: RootState) => (state.scanner as { open?: boolean }).open === true;

/** The route scan's dialog, loaded when the scanner is first opened. */
export function ScanProjectDialogOnceOpened() {
  return <OnceOpened isOpen={scannerOpen} dialog={LazyScanProjectDialog} />;
}

export function ApplicationDialogs() {
  return (
    <>
      <OnceOpened isOpen={environmentManagerOpen} dialog={LazyEnvironmentManagerDialog} />
      <OnceOpened isOpen={cookiesManagerOpen} dialog={LazyCookieManagerDialog} />
      <OnceOpened isOpen={apiTestingOpen} dialog={LazyApiTestDialog} />
    </>
  );
}
