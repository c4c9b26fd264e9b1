import { X } from "lucide-react";
import { Dialog as DialogPrimitive } from "radix-ui";
import { useLayoutEffect, useRef, useState, type ComponentProps, type RefObject } from "react";
import { cn } from "./cn";

export function Dialog(props: ComponentProps<typeof DialogPrimitive.Root>) {
  return <DialogPrimitive.Root {...props} />;
}
Dialog.displayName = "Dialog";

export function DialogPortal(props: ComponentProps<typeof DialogPrimitive.Portal>) {
  return <DialogPrimitive.Portal {...props} />;
}
DialogPortal.displayName = "DialogPortal";

export function DialogOverlay({ className, ...props }: ComponentProps<typeof DialogPrimitive.Overlay>) {
  return <DialogPrimitive.Overlay className={cn("fixed inset-0 z-50 bg-black/80", className)} {...props} />;
}
DialogOverlay.displayName = "DialogOverlay";

/**
 * Notes the element that had the focus when the panel opened. It reads it
 * while rendering, because a field marked to take the focus by itself has
 * already taken it by the time any effect runs.
 */
function RememberFocus({ into }: { into: RefObject<HTMLElement | null> }) {
  const [previous] = useState(() => (document.activeElement instanceof HTMLElement ? document.activeElement : null));
  useLayoutEffect(() => {
    into.current = previous;
  }, [into, previous]);
  return null;
}

/**
 * The panel always comes with its overlay and its close button: a caller
 * cannot build a dialog that the user has no way out of but Escape.
 */
export function DialogContent({ className, children, onCloseAutoFocus, ...props }: ComponentProps<typeof DialogPrimitive.Content>) {
  // Views open their dialogs from store flags, without the primitive's
  // trigger, so the primitive alone would leave the focus on the body.
  const returnFocusTo = useRef<HTMLElement | null>(null);
  const restoreFocus = (event: Event) => {
    onCloseAutoFocus?.(event);
    if (event.defaultPrevented) return;
    const element = returnFocusTo.current;
    if (element?.isConnected && element !== document.body) {
      event.preventDefault();
      element.focus();
    }
  };
  return (
    <DialogPortal>
      <DialogOverlay />
      <DialogPrimitive.Content
        className={cn(
          "fixed left-1/2 top-1/2 z-50 grid max-h-[min(90vh,900px)] w-[calc(100%-2rem)] max-w-md -translate-x-1/2 -translate-y-1/2 gap-4 overflow-y-auto border bg-background p-6 shadow-lg sm:w-[calc(100%-3rem)] sm:rounded-lg",
          className,
        )}
        onCloseAutoFocus={restoreFocus}
        {...props}
      >
        <RememberFocus into={returnFocusTo} />
        {children}
        <DialogPrimitive.Close className="absolute right-4 top-4 rounded-sm opacity-70 transition-opacity hover:opacity-100 focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring disabled:pointer-events-none">
          <X className="size-4" />
          <span className="sr-only">Close</span>
        </DialogPrimitive.Close>
      </DialogPrimitive.Content>
    </DialogPortal>
  );
}
DialogContent.displayName = "DialogContent";

export function DialogHeader({ className, ...props }: ComponentProps<"div">) {
  return <div className={cn("flex flex-col gap-1.5 text-center sm:text-left", className)} {...props} />;
}

export function DialogFooter({ className, ...props }: ComponentProps<"div">) {
  return <div className={cn("flex flex-col-reverse gap-2 sm:flex-row sm:justify-end", className)} {...props} />;
}

export function DialogTitle({ className, ...props }: ComponentProps<typeof DialogPrimitive.Title>) {
  return <DialogPrimitive.Title className={cn("text-lg font-semibold leading-none tracking-tight", className)} {...props} />;
}
DialogTitle.displayName = "DialogTitle";

export function DialogDescription({ className, ...props }: ComponentProps<typeof DialogPrimitive.Description>) {
  return <DialogPrimitive.Description className={cn("text-sm text-muted-foreground", className)} {...props} />;
}
DialogDescription.displayName = "DialogDescription";
