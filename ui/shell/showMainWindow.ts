import { getCurrentWindow } from "../foundation/host";

/**
 * The host creates the window hidden so that no blank frame shows; the page
 * shows and focuses it once its script runs. A page outside the host goes on.
 */
export async function showMainWindow(): Promise<void> {
  try {
    const current = getCurrentWindow();
    await current.show();
    await current.setFocus();
  } catch {
    // Ignored on purpose: a refused or failed call must not stop the boot.
  }
}
