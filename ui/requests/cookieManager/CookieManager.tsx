import { Plus } from "lucide-react";
import { useCallback, useMemo, useState } from "react";
import { Button, Input } from "../../foundation/kit";
import { useAppDispatch, useAppSelector, type RootState } from "../../foundation/store";
import { groupCookiesByDomain, upsertJarCookie, type CookieInput, type CookieRecord, type CookiesState } from "../cookies";
import { CookieDomainGroup } from "./CookieDomainGroup";
import { CookieForm } from "./CookieForm";

// Read through the slice's own type, whichever type the root state names for it.
const selectJar = (state: RootState): CookieRecord[] => (state as unknown as { cookies: Partial<CookiesState> }).cookies.cookies ?? NO_COOKIES;
const NO_COOKIES: CookieRecord[] = [];

export function CookieManager() {
  const dispatch = useAppDispatch();
  const jar = useAppSelector(selectJar);
  const [search, setSearch] = useState("");
  const [formOpen, setFormOpen] = useState(false);
  const [editing, setEditing] = useState<CookieRecord | null>(null);
  const [defaultDomain, setDefaultDomain] = useState<string | null>(null);

  const groups = useMemo(() => groupCookiesByDomain(jar), [jar]);
  const needle = search.trim().toLowerCase();
  const shown = needle ? groups.filter((group) => group.domain.toLowerCase().includes(needle)) : groups;

  const openForm = (cookie: CookieRecord | null, domain: string | null) => {
    setEditing(cookie);
    setDefaultDomain(domain);
    setFormOpen(true);
  };
  const submit = useCallback(
    async (input: CookieInput) => {
      await dispatch(upsertJarCookie(input)).unwrap();
      setFormOpen(false);
    },
    [dispatch],
  );

  const addButton = (variant: "default" | "outline") => (
    <Button type="button" size="sm" variant={variant} onClick={() => openForm(null, null)}>
      <Plus className="size-3.5" />
      Add Cookie
    </Button>
  );

  return (
    <div className="flex min-h-0 flex-1 flex-col" data-cookie-manager="">
      <div className="flex items-center gap-3 border-b border-border px-6 py-4 pr-12">
        <h2 className="text-lg font-semibold">Cookies</h2>
        <div className="ml-auto flex items-center gap-2">
          <Input
            className="h-8 w-[220px]"
            placeholder="Search by domain"
            aria-label="Search cookies by domain"
            value={search}
            onChange={(event) => setSearch(event.target.value)}
          />
          {addButton("default")}
        </div>
      </div>
      <div className="min-h-0 flex-1 overflow-y-auto p-6">
        {shown.length === 0 ? (
          <div className="flex min-h-[240px] flex-col items-center justify-center gap-3 text-sm text-muted-foreground">
            {jar.length === 0 ? (
              <>
                <p>No cookies yet. Send a request or add one manually.</p>
                {addButton("outline")}
              </>
            ) : (
              <p>No domains match your search.</p>
            )}
          </div>
        ) : (
          <div className="flex flex-col gap-3">
            {shown.map((group) => (
              <CookieDomainGroup
                key={group.domain}
                domain={group.domain}
                cookies={group.cookies}
                onAdd={(domain) => openForm(null, domain)}
                onEdit={(cookie) => openForm(cookie, null)}
              />
            ))}
          </div>
        )}
      </div>
      <CookieForm open={formOpen} onOpenChange={setFormOpen} cookie={editing} defaultDomain={defaultDomain} onSubmit={submit} />
    </div>
  );
}
