// The cookie jar: the rules of RFC 6265, the table's rows, the `cookies` slice and its operations.
export * from "./cookieTypes";
export * from "./cookieRules";
export * from "./cookieRows";
export * from "./cookieThunks";
export * from "./cookiesSlice";
