import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from "../../foundation/kit";
import { setCookiesManagerOpen, useAppDispatch, useAppSelector } from "../../foundation/store";
import { CookieManager } from "./CookieManager";

export function CookieManagerDialog() {
  const dispatch = useAppDispatch();
  const open = useAppSelector((state) => state.ui.cookiesManagerOpen);
  return (
    <Dialog open={open} onOpenChange={(next) => dispatch(setCookiesManagerOpen(next))}>
      <DialogContent className="flex max-h-[min(88vh,900px)] w-[min(960px,calc(100vw-2rem))] max-w-none flex-col gap-0 overflow-hidden p-0 sm:w-[min(960px,calc(100vw-2rem))]">
        <DialogHeader className="sr-only">
          <DialogTitle>Cookies</DialogTitle>
          <DialogDescription>Manage cookies stored from HTTP responses and manual entries.</DialogDescription>
        </DialogHeader>
        <CookieManager />
      </DialogContent>
    </Dialog>
  );
}
