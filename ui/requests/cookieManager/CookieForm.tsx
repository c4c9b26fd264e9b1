import { useEffect, useId, useState, type FormEvent } from "react";
import {
  Button,
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
  Input,
  Label,
  Select,
  SelectContent,
  SelectItem,
  SelectTrigger,
  SelectValue,
  Switch,
} from "../../foundation/kit";
import { failureMessage } from "../../foundation/store";
import type { CookieInput, CookieRecord } from "../cookies";
import { cookieFormValues, cookieInputFromForm, type CookieFormValues, type CookieSameSiteChoice } from "./cookieFormValues";

export interface CookieFormProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  cookie: CookieRecord | null;
  defaultDomain: string | null;
  /** Rejects with the failure when the cookie could not be stored. */
  onSubmit: (input: CookieInput) => Promise<void>;
}

export function CookieForm({ open, onOpenChange, cookie, defaultDomain, onSubmit }: CookieFormProps) {
  const [values, setValues] = useState<CookieFormValues>(() => cookieFormValues(cookie, defaultDomain));
  const [error, setError] = useState<string | null>(null);
  const [submitting, setSubmitting] = useState(false);
  const ids = useId();
  const editing = cookie !== null;

  useEffect(() => {
    if (!open) return;
    setValues(cookieFormValues(cookie, defaultDomain));
    setError(null);
  }, [open, cookie, defaultDomain]);

  const set = <K extends keyof CookieFormValues>(key: K, value: CookieFormValues[K]) => setValues((previous) => ({ ...previous, [key]: value }));

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (submitting) return;
    const checked = cookieInputFromForm(values, cookie?.id);
    if (!checked.ok) {
      setError(checked.error);
      return;
    }
    setSubmitting(true);
    setError(null);
    try {
      await onSubmit(checked.input);
    } catch (reason) {
      setError(failureMessage(reason) || "Failed to save cookie");
    } finally {
      setSubmitting(false);
    }
  };

  const field = (key: "domain" | "name" | "value" | "path", label: string, placeholder?: string, autoFocus?: boolean) => (
    <div className="grid gap-1.5">
      <Label htmlFor={`${ids}-${key}`}>{label}</Label>
      <Input
        id={`${ids}-${key}`}
        placeholder={placeholder}
        autoFocus={autoFocus}
        spellCheck={false}
        value={values[key]}
        onChange={(event) => set(key, event.target.value)}
      />
    </div>
  );

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="max-w-[28rem]" data-cookie-form="">
        <DialogHeader>
          <DialogTitle>{editing ? "Edit Cookie" : "Add Cookie"}</DialogTitle>
          <DialogDescription>Cookies are stored locally and sent with matching requests.</DialogDescription>
        </DialogHeader>
        <form className="grid gap-3" onSubmit={(event) => void submit(event)} noValidate>
          {field("domain", "Domain", "example.com or .example.com", !editing)}
          {field("name", "Name", "session_id")}
          {field("value", "Value")}
          <div className="grid grid-cols-2 gap-3">
            {field("path", "Path")}
            <div className="grid gap-1.5">
              <Label htmlFor={`${ids}-expires`}>Expires</Label>
              <Input id={`${ids}-expires`} type="datetime-local" value={values.expires} onChange={(event) => set("expires", event.target.value)} />
            </div>
          </div>
          <div className="grid gap-1.5">
            <Label htmlFor={`${ids}-samesite`}>SameSite</Label>
            <Select value={values.sameSite} onValueChange={(choice) => set("sameSite", choice as CookieSameSiteChoice)}>
              <SelectTrigger id={`${ids}-samesite`}>
                <SelectValue />
              </SelectTrigger>
              <SelectContent>
                <SelectItem value="none">Not set</SelectItem>
                <SelectItem value="Lax">Lax</SelectItem>
                <SelectItem value="Strict">Strict</SelectItem>
                <SelectItem value="None">None</SelectItem>
              </SelectContent>
            </Select>
          </div>
          <div className="grid grid-cols-2 gap-3">
            {(
              [
                ["secure", "Secure"],
                ["httpOnly", "HTTP Only"],
              ] as const
            ).map(([key, label]) => (
              <div key={key} className="flex items-center justify-between rounded-md border border-border px-3 py-2">
                <Label htmlFor={`${ids}-${key}`}>{label}</Label>
                <Switch id={`${ids}-${key}`} checked={values[key]} onCheckedChange={(checked) => set(key, checked)} />
              </div>
            ))}
          </div>
          {error && (
            <p role="alert" className="text-sm text-red-500">
              {error}
            </p>
          )}
          <DialogFooter>
            <Button type="button" variant="outline" onClick={() => onOpenChange(false)}>
              Cancel
            </Button>
            <Button type="submit" disabled={submitting}>
              {submitting ? "Saving…" : editing ? "Save" : "Add"}
            </Button>
          </DialogFooter>
        </form>
      </DialogContent>
    </Dialog>
  );
}
