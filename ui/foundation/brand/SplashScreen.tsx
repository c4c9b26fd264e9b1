import { cn } from "../kit";

export interface SplashScreenProps {
  message?: string;
  /** An empty text shows no second line. */
  submessage?: string;
  /** May replace the background and the text colour. */
  className?: string;
  /** Covers the whole window; otherwise fills its container. */
  fullScreen?: boolean;
}

export function SplashScreen({ message = "Korvane", submessage = "Starting up…", className, fullScreen = true }: SplashScreenProps) {
  return (
    <div
      role="status"
      aria-live="polite"
      aria-busy="true"
      className={cn(
        "flex flex-col items-center justify-center bg-[#0a0a0a] text-neutral-400",
        fullScreen ? "fixed inset-0 z-[99999]" : "size-full min-h-[200px]",
        className,
      )}
    >
      <div className="brand-splash-enter flex flex-col items-center">
        <div role="img" aria-label="Korvane" className="relative size-16">
          <img src="/splash-sun.svg" alt="" draggable={false} className="brand-splash-sun absolute inset-0 size-full select-none object-contain" />
          <picture>
            <source srcSet="/splash-korvane.webp" type="image/webp" />
            <img
              src="/splash-korvane.png"
              alt=""
              draggable={false}
              className="brand-splash-mark absolute inset-0 m-auto size-[90%] select-none object-contain"
            />
          </picture>
        </div>
        <h2 className="mt-4 text-base font-semibold tracking-wide">{message}</h2>
        {submessage ? <p className="mt-1 text-xs opacity-75">{submessage}</p> : null}
        <div aria-hidden="true" className="mt-5 h-0.5 w-28 overflow-hidden rounded-full bg-neutral-500/20">
          <div className="brand-splash-bar h-full w-1/2 rounded-full bg-linear-to-r from-[rgba(204,28,57,0.35)] via-[#e85a4f] to-[rgba(204,28,57,0.35)]" />
        </div>
      </div>
    </div>
  );
}
