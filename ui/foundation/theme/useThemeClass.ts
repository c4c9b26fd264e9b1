import { useEffect } from "react";

export type ThemeSetting = "light" | "dark" | "system";

const DARK_QUERY = "(prefers-color-scheme: dark)";

function setDark(dark: boolean): void {
  document.documentElement.classList.toggle("dark", dark);
}

/**
 * Keeps the class "dark" on the document's root element in step with the
 * theme setting; "system" follows the colour-scheme preference live until the
 * setting changes. Where no preference can be read, the look is dark.
 */
export function useThemeClass(theme: ThemeSetting): void {
  useEffect(() => {
    if (theme === "dark" || theme === "light") {
      setDark(theme === "dark");
      return;
    }
    if (typeof window.matchMedia !== "function") {
      setDark(true);
      return;
    }
    const query = window.matchMedia(DARK_QUERY);
    setDark(query.matches);
    const onChange = (event: MediaQueryListEvent) => setDark(event.matches);
    query.addEventListener("change", onChange);
    return () => query.removeEventListener("change", onChange);
  }, [theme]);
}
