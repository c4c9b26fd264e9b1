// The start-up splash lives in index.html, outside the element "root", so
// mounting the interface never clears it.

const SPLASH_ID = "app-splash";
const STATUS_ID = "app-splash-status";
/** Matches the 200ms fade of the splash's inline style. */
export const SPLASH_FADE_MS = 200;

export function setSplashStatus(text: string): void {
  const status = document.getElementById(STATUS_ID);
  if (status) status.textContent = text;
}

export function dismissSplash(): Promise<void> {
  const splash = document.getElementById(SPLASH_ID);
  if (!splash) return Promise.resolve();
  splash.setAttribute("aria-busy", "false");
  // The class stops pointer events at once, so clicks reach the interface during the fade.
  splash.classList.add("app-splash-exit");
  return new Promise((resolve) => {
    setTimeout(() => {
      splash.remove();
      resolve();
    }, SPLASH_FADE_MS);
  });
}

/** Resolves in the second animation frame after the call. */
export function waitTwoFrames(): Promise<void> {
  return new Promise((resolve) => {
    requestAnimationFrame(() => {
      requestAnimationFrame(() => resolve());
    });
  });
}
