import { useEffect, useState } from "react";
import { useAppSelector } from "../../foundation/store";

const DARK_QUERY = "(prefers-color-scheme: dark)";

function systemPrefersDark(): boolean {
  return typeof window.matchMedia === "function" && window.matchMedia(DARK_QUERY).matches;
}

/** The code editors' theme: dark for the dark setting, or for "system" while the system prefers dark. */
export function useEditorTheme(): "vs-dark" | "vs" {
  const setting = useAppSelector((state) => state.settings.theme);
  const [prefersDark, setPrefersDark] = useState(systemPrefersDark);
  useEffect(() => {
    if (typeof window.matchMedia !== "function") return;
    const query = window.matchMedia(DARK_QUERY);
    const onChange = (event: MediaQueryListEvent) => setPrefersDark(event.matches);
    setPrefersDark(query.matches);
    query.addEventListener("change", onChange);
    return () => query.removeEventListener("change", onChange);
  }, []);
  return setting === "dark" || (setting === "system" && prefersDark) ? "vs-dark" : "vs";
}
