import { Fragment } from "react";

const APPLE_PLATFORM = /mac|iphone|ipad|ipod/i;

/** The key cap of the shortcut modifier on this platform. */
export function modifierKeyLabel(platform: string = navigator.platform): string {
  return APPLE_PLATFORM.test(platform) ? "⌘" : "Ctrl";
}

const SHORTCUTS: ReadonlyArray<{ key: string; label: string }> = [
  { key: "Enter", label: "Send request" },
  { key: "S", label: "Save request" },
  { key: "N", label: "New request" },
];

/** The response area before the tab has a response. */
export function EmptyState() {
  const modifier = modifierKeyLabel();
  return (
    <div className="flex size-full flex-col items-center justify-center gap-4 overflow-hidden p-6 text-center">
      <img
        src="/assets/korvanelogoline-D4KsniHC.png"
        alt=""
        draggable={false}
        className="h-32 w-auto select-none opacity-55 invert dark:opacity-40 dark:invert-0"
      />
      <h2 className="text-base font-medium text-foreground">Waiting for a catch here</h2>
      <ul className="w-full max-w-[280px] space-y-2 text-left text-sm text-muted-foreground">
        {SHORTCUTS.map(({ key, label }) => (
          <li key={label} className="flex items-center justify-between gap-4">
            <span>{label}</span>
            <span className="flex items-center gap-1 text-xs">
              {[modifier, key].map((cap, index) => (
                <Fragment key={cap}>
                  {index > 0 ? <span>+</span> : null}
                  <kbd className="rounded-sm border bg-muted px-1.5 py-0.5 font-mono text-[11px] text-foreground">{cap}</kbd>
                </Fragment>
              ))}
            </span>
          </li>
        ))}
      </ul>
    </div>
  );
}
