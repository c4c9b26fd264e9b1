import { Check, Pencil, Trash2, type LucideIcon } from "lucide-react";
import { Button, cn } from "../../foundation/kit";
import { formatCookieExpiry, type CookieRecord } from "../cookies";

export interface CookieIconButtonProps {
  label: string;
  onClick: () => void;
  destructive?: boolean;
  icon: LucideIcon;
}

export function CookieIconButton({ label, onClick, destructive = false, icon: Icon }: CookieIconButtonProps) {
  return (
    <Button
      type="button"
      variant="ghost"
      size="icon"
      className={cn("size-7", destructive && "hover:text-red-500")}
      title={label}
      aria-label={label}
      onClick={onClick}
    >
      <Icon className="size-3.5" />
    </Button>
  );
}

export function CookieFlagMark({ set, label }: { set: boolean; label: string }) {
  return (
    <span
      className={cn("inline-flex justify-center", set ? "text-emerald-500" : "text-transparent")}
      title={set ? label : undefined}
      aria-label={`${label}: ${set ? "yes" : "no"}`}
      role="img"
    >
      <Check className="size-4" />
    </span>
  );
}

export interface CookieRowProps {
  cookie: CookieRecord;
  onEdit: () => void;
  onDelete: () => void;
}

export function CookieRow({ cookie, onEdit, onDelete }: CookieRowProps) {
  return (
    <tr className="border-t border-border" data-cookie-row={cookie.name}>
      <td className="max-w-[140px] truncate px-3 py-1.5 font-medium">{cookie.name}</td>
      <td className="max-w-[220px] truncate px-3 py-1.5 font-mono text-xs text-muted-foreground" title={cookie.value}>
        {cookie.value === "" ? "—" : cookie.value}
      </td>
      <td className="px-3 py-1.5">{cookie.path}</td>
      <td className="whitespace-nowrap px-3 py-1.5">{formatCookieExpiry(cookie.expires)}</td>
      <td className="px-3 py-1.5 text-center">
        <CookieFlagMark set={cookie.secure} label="Secure" />
      </td>
      <td className="px-3 py-1.5 text-center">
        <CookieFlagMark set={cookie.httpOnly} label="HTTP Only" />
      </td>
      <td className="px-3 py-1.5 text-right">
        <span className="inline-flex">
          <Button type="button" variant="ghost" size="icon" className="size-7" title="Edit cookie" aria-label={`Edit ${cookie.name}`} onClick={onEdit}>
            <Pencil className="size-3.5" />
          </Button>
          <Button
            type="button"
            variant="ghost"
            size="icon"
            className="size-7 hover:text-red-500"
            title="Delete cookie"
            aria-label={`Delete ${cookie.name}`}
            onClick={onDelete}
          >
            <Trash2 className="size-3.5" />
          </Button>
        </span>
      </td>
    </tr>
  );
}
