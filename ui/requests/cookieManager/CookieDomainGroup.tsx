import { ChevronDown, ChevronRight, Plus, Trash2 } from "lucide-react";
import { useState } from "react";
import { useAppDispatch, warnOnFailure } from "../../foundation/store";
import { deleteJarCookie, deleteJarCookiesByDomain, type CookieRecord } from "../cookies";
import { CookieIconButton, CookieRow } from "./CookieParts";

export interface CookieDomainGroupProps {
  domain: string;
  cookies: CookieRecord[];
  onAdd: (domain: string) => void;
  onEdit: (cookie: CookieRecord) => void;
}

const COLUMN_TITLE = "px-3 py-1.5 text-[11px] font-medium uppercase tracking-wide text-muted-foreground";

export function CookieDomainGroup({ domain, cookies, onAdd, onEdit }: CookieDomainGroupProps) {
  const dispatch = useAppDispatch();
  const [expanded, setExpanded] = useState(true);
  const count = cookies.length;

  const deleteAll = () => {
    if (window.confirm(`Delete all ${count} cookie(s) for ${domain}?`)) void dispatch(deleteJarCookiesByDomain(domain)).then(warnOnFailure);
  };
  const deleteOne = (cookie: CookieRecord) => {
    if (window.confirm(`Delete cookie "${cookie.name}"?`)) void dispatch(deleteJarCookie(cookie.id)).then(warnOnFailure);
  };

  return (
    <section className="rounded-md border border-border" data-cookie-domain={domain}>
      <div className="flex items-center gap-1 pr-2">
        <button
          type="button"
          className="flex min-w-0 flex-1 items-center gap-2 px-3 py-2 text-left text-sm"
          aria-expanded={expanded}
          onClick={() => setExpanded((value) => !value)}
        >
          {expanded ? <ChevronDown className="size-4 shrink-0" /> : <ChevronRight className="size-4 shrink-0" />}
          <span className="truncate font-medium">{domain}</span>
          <span className="text-muted-foreground">{`(${count} cookie${count === 1 ? "" : "s"})`}</span>
        </button>
        <CookieIconButton label={`Add cookie for ${domain}`} icon={Plus} onClick={() => onAdd(domain)} />
        <CookieIconButton label={`Delete all cookies for ${domain}`} icon={Trash2} destructive onClick={deleteAll} />
      </div>
      {expanded && (
        <div className="overflow-x-auto">
          <table className="w-full min-w-[720px] text-sm">
            <thead>
              <tr className="border-t border-border text-left">
                <th className={COLUMN_TITLE}>Name</th>
                <th className={COLUMN_TITLE}>Value</th>
                <th className={COLUMN_TITLE}>Path</th>
                <th className={COLUMN_TITLE}>Expires</th>
                <th className={`${COLUMN_TITLE} text-center`}>Secure</th>
                <th className={`${COLUMN_TITLE} text-center`}>HTTP Only</th>
                <th className={`${COLUMN_TITLE} text-right`}>Actions</th>
              </tr>
            </thead>
            <tbody>
              {cookies.map((cookie) => (
                <CookieRow key={cookie.id} cookie={cookie} onEdit={() => onEdit(cookie)} onDelete={() => deleteOne(cookie)} />
              ))}
            </tbody>
          </table>
        </div>
      )}
    </section>
  );
}
