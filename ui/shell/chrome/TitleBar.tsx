import { Copy, Minus, PanelBottom, PanelLeft, PanelRight, Square, X } from "lucide-react";
import { useCallback, useEffect, useState, type ReactNode } from "react";
import { BrandLogo } from "../../foundation/brand";
import { getCurrentWindow, isDesktopHost } from "../../foundation/host";
import { cn } from "../../foundation/kit";
import {
  persistSettingsPatch,
  setResponsePanelVisible,
  setSidebarCollapsed,
  useAppDispatch,
  useAppSelector,
  warnOnFailure,
} from "../../foundation/store";
import { WorkspaceSwitcher } from "./WorkspaceSwitcher";

type Layout = "vertical" | "horizontal";

export interface TitleBarButtonProps {
  children: ReactNode;
  onClick?: () => void;
  title: string;
  active?: boolean;
  disabled?: boolean;
  className?: string;
}

export function TitleBarButton({ children, onClick, title, active, disabled, className }: TitleBarButtonProps) {
  return (
    <button
      type="button"
      title={title}
      aria-label={title}
      aria-pressed={active}
      disabled={disabled}
      onClick={onClick}
      className={cn(
        "flex h-6 w-7 items-center justify-center rounded-md text-muted-foreground hover:bg-accent hover:text-foreground disabled:opacity-40",
        active && "bg-accent text-foreground",
        className,
      )}
    >
      {children}
    </button>
  );
}

/** Keeps the window's maximised state from the host's answers; false outside the host. */
function useMaximized(inHost: boolean): [boolean, () => Promise<void>] {
  const [maximized, setMaximized] = useState(false);

  const ask = useCallback(async () => {
    try {
      setMaximized(await getCurrentWindow().isMaximized());
    } catch {
      // A refused query leaves the last answer.
    }
  }, []);

  useEffect(() => {
    if (!inHost) return;
    void ask();
    const stop = getCurrentWindow().onResized(() => void ask());
    return stop;
  }, [inHost, ask]);

  const toggle = useCallback(async () => {
    if (!inHost) return;
    const current = getCurrentWindow();
    try {
      if (await current.isMaximized()) await current.unmaximize();
      else await current.maximize();
    } catch {
      // The window stays as it was.
    }
    await ask();
  }, [inHost, ask]);

  return [maximized, toggle];
}

export function TitleBar() {
  const dispatch = useAppDispatch();
  const sidebarCollapsed = useAppSelector((state) => state.settings.sidebarCollapsed);
  const layout = useAppSelector((state) => state.settings.workspaceLayout) as Layout;
  const responseVisible = useAppSelector((state) => state.ui.responsePanelVisible);
  const inHost = isDesktopHost();
  const [maximized, toggleMaximized] = useMaximized(inHost);

  const pressLayout = (target: Layout) => {
    if (responseVisible && layout === target) {
      dispatch(setResponsePanelVisible(false));
      return;
    }
    if (layout !== target) void dispatch(persistSettingsPatch({ workspaceLayout: target })).then(warnOnFailure);
    dispatch(setResponsePanelVisible(true));
  };

  const ignoreFailure = (run: () => Promise<void>) => () => void run().catch(() => {});

  return (
    <header className="flex h-8 shrink-0 select-none items-center border-b border-border bg-muted/40">
      <div className="flex h-full w-[176px] min-w-[144px] max-w-[208px] items-center px-2">
        <WorkspaceSwitcher />
      </div>
      <div
        data-drag-region
        className="flex h-full min-w-0 flex-1 items-center justify-center"
        onMouseDown={(event) => {
          // Only a press on the region itself moves the window, not one on its content.
          if (!inHost || event.button !== 0 || event.detail > 1 || event.target !== event.currentTarget) return;
          void getCurrentWindow().startDragging().catch(() => {});
        }}
        onDoubleClick={() => void toggleMaximized()}
      >
        <BrandLogo size="textlogo" />
      </div>
      <div className="flex items-center gap-0.5 px-1.5">
        <TitleBarButton title="Toggle sidebar" active={!sidebarCollapsed} onClick={() => dispatch(setSidebarCollapsed(!sidebarCollapsed))}>
          <PanelLeft className="size-3.5" />
        </TitleBarButton>
        <TitleBarButton title="Vertical layout (response below)" active={responseVisible && layout === "vertical"} onClick={() => pressLayout("vertical")}>
          <PanelBottom className="size-3.5" />
        </TitleBarButton>
        <TitleBarButton
          title="Horizontal layout (response beside)"
          active={responseVisible && layout === "horizontal"}
          onClick={() => pressLayout("horizontal")}
        >
          <PanelRight className="size-3.5" />
        </TitleBarButton>
      </div>
      {inHost && (
        <div className="flex h-full items-stretch border-l border-border">
          <button type="button" title="Minimize" aria-label="Minimize" onClick={ignoreFailure(() => getCurrentWindow().minimize())} className="flex w-9 items-center justify-center hover:bg-accent">
            <Minus className="size-3.5" />
          </button>
          <button
            type="button"
            title={maximized ? "Restore" : "Maximize"}
            aria-label={maximized ? "Restore" : "Maximize"}
            onClick={() => void toggleMaximized()}
            className="flex w-9 items-center justify-center hover:bg-accent"
          >
            {maximized ? <Copy className="size-3" /> : <Square className="size-3" />}
          </button>
          <button type="button" title="Close" aria-label="Close" onClick={ignoreFailure(() => getCurrentWindow().close())} className="flex w-9 items-center justify-center hover:bg-red-600 hover:text-white">
            <X className="size-3.5" />
          </button>
        </div>
      )}
    </header>
  );
}
