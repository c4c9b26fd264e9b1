import { Bell, Cookie, KeyRound, Moon, Search, Settings, Sun, Terminal, Wrench } from "lucide-react";
import { useDarkLook } from "../../foundation/brand";
import { toggleDevtools as invokeToggleDevtools, isDesktopHost } from "../../foundation/host";
import {
  persistSettingsPatch,
  setCookiesManagerOpen,
  setSidebarCollapsed,
  setSidebarView,
  toggleScriptConsole,
  useAppDispatch,
  useAppSelector,
  warnOnFailure,
} from "../../foundation/store";
import { firstScriptError } from "../tools/firstScriptError";
import { EnvironmentPicker } from "./EnvironmentPicker";
import { FilesystemSaveStatus, GitRemoteIndicator } from "./GitRemoteIndicator";
import { StatusBarButton } from "./StatusBarButton";

export const APP_VERSION = "0.1.1";

/** Opens or closes the developer tools inside the host; does nothing elsewhere. */
export async function toggleDevtools(): Promise<unknown> {
  if (!isDesktopHost()) return null;
  return invokeToggleDevtools();
}

export function StatusBar() {
  const dispatch = useAppDispatch();
  // The theme hook keeps the root's class in step with the setting, so the class is the look in effect.
  const dark = useDarkLook();
  const consoleVisible = useAppSelector((state) => state.ui.scriptConsoleVisible);
  const scriptError = useAppSelector((state) => {
    const tabId = state.tabs.activeTabId;
    return tabId ? firstScriptError(state.scriptExecution.byTab[tabId]?.pipeline) : null;
  });

  return (
    <footer className="flex h-5 shrink-0 select-none items-center justify-between border-t border-border bg-muted/40 px-1 text-[10px] text-muted-foreground">
      <div className="flex min-w-0 items-center gap-0.5">
        <StatusBarButton
          icon={Settings}
          title="Settings"
          onClick={() => {
            dispatch(setSidebarCollapsed(false));
            dispatch(setSidebarView("settings"));
          }}
        />
        <StatusBarButton icon={KeyRound} title="Auth" disabled />
        <EnvironmentPicker />
        <StatusBarButton icon={Bell} title="Notifications" disabled />
        <GitRemoteIndicator />
        <FilesystemSaveStatus />
      </div>
      <div className="flex items-center gap-0.5">
        <StatusBarButton
          icon={dark ? Sun : Moon}
          label={dark ? "Light" : "Dark"}
          title={dark ? "Switch to light mode" : "Switch to dark mode"}
          onClick={() => void dispatch(persistSettingsPatch({ theme: dark ? "light" : "dark" })).then(warnOnFailure)}
        />
        <StatusBarButton icon={Search} label="Search" disabled />
        <StatusBarButton icon={Cookie} label="Cookies" title="Manage cookies" onClick={() => dispatch(setCookiesManagerOpen(true))} />
        <StatusBarButton
          icon={Terminal}
          label="Console"
          active={consoleVisible}
          error={scriptError !== null}
          title={scriptError !== null ? `Script error: ${scriptError}` : "Toggle tools panel (Console, Network, Performance, Terminal)"}
          onClick={() => dispatch(toggleScriptConsole())}
        />
        <StatusBarButton icon={Wrench} label="Dev Tools" title="Toggle developer tools" onClick={() => void toggleDevtools().catch(() => {})} />
        <span className="px-1.5 opacity-60">v{APP_VERSION}</span>
      </div>
    </footer>
  );
}
