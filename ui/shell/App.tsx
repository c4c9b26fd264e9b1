import { useEffect, useRef } from "react";
import { useThemeClass } from "../foundation/theme/useThemeClass";
import { dismissSplash, setSplashStatus, waitTwoFrames } from "./splash";
import { useBootSequence } from "./useBootSequence";

export function App() {
  useThemeClass("system");
  const { phase, ready } = useBootSequence();
  const dismissed = useRef(false);

  useEffect(() => {
    if (phase === "workspace") setSplashStatus("Loading workspace…");
    else if (phase === "ready") setSplashStatus("Almost ready…");
  }, [phase]);

  useEffect(() => {
    if (!ready || dismissed.current) return;
    dismissed.current = true;
    void waitTwoFrames().then(dismissSplash);
  }, [ready]);

  if (!ready) return null;
  return (
    <div className="app-shell-enter h-full">
      <ShellPlaceholder />
    </div>
  );
}

// Stands where the main layout goes.
function ShellPlaceholder() {
  return <main className="flex h-full items-center justify-center bg-background text-sm text-muted-foreground">Korvane</main>;
}
