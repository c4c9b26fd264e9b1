// The cookie manager dialog: the workspace's jar by domain, with a form to add and edit cookies.
export { CookieManagerDialog } from "./CookieManagerDialog";
export { CookieManager } from "./CookieManager";
export { CookieDomainGroup, type CookieDomainGroupProps } from "./CookieDomainGroup";
export { CookieFlagMark, CookieIconButton, CookieRow, type CookieIconButtonProps, type CookieRowProps } from "./CookieParts";
export { CookieForm, type CookieFormProps } from "./CookieForm";
export { cookieFormValues, cookieInputFromForm, toLocalDateTimeInput, type CookieFormValues } from "./cookieFormValues";
