import { parseCookieExpires, type CookieInput, type CookieRecord, type CookieSameSite } from "../cookies";

export type CookieSameSiteChoice = CookieSameSite | "none";

export interface CookieFormValues {
  domain: string;
  name: string;
  value: string;
  path: string;
  /** Local date and time to the minute, as a date-and-time field takes it; empty without an expiry. */
  expires: string;
  secure: boolean;
  httpOnly: boolean;
  sameSite: CookieSameSiteChoice;
}

const twoDigits = (n: number) => String(n).padStart(2, "0");

/** "YYYY-MM-DDTHH:mm" in local time, or empty when the text names no date. */
export function toLocalDateTimeInput(expires: string | null | undefined): string {
  const iso = expires ? parseCookieExpires(expires) : null;
  if (!iso) return "";
  const date = new Date(iso);
  const year = String(date.getFullYear()).padStart(4, "0");
  return `${year}-${twoDigits(date.getMonth() + 1)}-${twoDigits(date.getDate())}T${twoDigits(date.getHours())}:${twoDigits(date.getMinutes())}`;
}

export function cookieFormValues(cookie: CookieRecord | null, defaultDomain: string | null): CookieFormValues {
  if (!cookie) {
    return { domain: defaultDomain ?? "", name: "", value: "", path: "/", expires: "", secure: false, httpOnly: false, sameSite: "none" };
  }
  return {
    domain: cookie.domain,
    name: cookie.name,
    value: cookie.value,
    path: cookie.path,
    expires: toLocalDateTimeInput(cookie.expires),
    secure: cookie.secure,
    httpOnly: cookie.httpOnly,
    sameSite: cookie.sameSite ?? "none",
  };
}

export type CookieFormCheck = { ok: true; input: CookieInput } | { ok: false; error: string };

/** The checks made before a submit, and the cookie input the form hands on. */
export function cookieInputFromForm(values: CookieFormValues, editedId: string | undefined): CookieFormCheck {
  const domain = values.domain.trim();
  const name = values.name.trim();
  if (!domain) return { ok: false, error: "Domain is required" };
  if (!name) return { ok: false, error: "Name is required" };
  let expires: string | null = null;
  if (values.expires.trim() !== "") {
    // A zone-less date and time reads as local time.
    const ms = new Date(values.expires.trim()).getTime();
    if (Number.isNaN(ms)) return { ok: false, error: "Invalid expiration date" };
    expires = new Date(ms).toISOString();
  }
  const input: CookieInput = {
    domain,
    name,
    value: values.value,
    path: values.path.trim() || "/",
    expires,
    secure: values.secure,
    httpOnly: values.httpOnly,
    sameSite: values.sameSite === "none" ? null : values.sameSite,
  };
  if (editedId !== undefined) input.id = editedId;
  return { ok: true, input };
}
