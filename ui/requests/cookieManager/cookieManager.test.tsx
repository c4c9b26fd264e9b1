import { configureStore } from "@reduxjs/toolkit";
import { act } from "react";
import { Provider } from "react-redux";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { getByRole, nextTick, render, stubResizeObserver } from "../../foundation/kit/testing";
import { setCookiesManagerOpen, uiReducer } from "../../foundation/store";
import type { AppStore } from "../../foundation/appStore";
import { cookiesReducer, normalizeCookie, type CookieRecord } from "../cookies";
import * as rows from "../cookies";
import { CookieManagerDialog } from "./index";
import { cookieFormValues, cookieInputFromForm, toLocalDateTimeInput, type CookieFormValues } from "./cookieFormValues";

vi.mock("../cookies/cookieRows", () => ({
  listCookies: vi.fn(),
  upsertCookie: vi.fn(),
  deleteCookie: vi.fn(),
  deleteCookiesByDomain: vi.fn(),
  clearCookies: vi.fn(),
}));

const cookie = (fields: Partial<CookieRecord>): CookieRecord => ({
  ...normalizeCookie({ domain: "api.test", name: "sid", value: "v" }, `id-${fields.domain ?? "api.test"}-${fields.name ?? "sid"}`),
  workspaceId: "ws-1",
  ...fields,
});

beforeEach(() => {
  stubResizeObserver();
  vi.mocked(rows.upsertCookie).mockImplementation(async (input) => ({ ...normalizeCookie(input, input.id ?? "new-id"), workspaceId: "ws-1" }));
  vi.mocked(rows.deleteCookie).mockResolvedValue(undefined);
  vi.mocked(rows.deleteCookiesByDomain).mockResolvedValue(undefined);
});

function showManager(jar: CookieRecord[]) {
  const store = configureStore({
    reducer: { cookies: cookiesReducer, ui: uiReducer, workspaces: () => ({ workspaces: [], activeWorkspaceId: "ws-1", switching: false }) },
    preloadedState: { cookies: { cookies: jar, loaded: true, loading: false } },
  });
  render(
    <Provider store={store as unknown as AppStore}>
      <CookieManagerDialog />
    </Provider>,
  );
  act(() => {
    store.dispatch(setCookiesManagerOpen(true));
  });
  return { jar: () => store.getState().cookies.cookies, ui: () => store.getState().ui };
}

function typeInto(field: Element, text: string) {
  act(() => {
    const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
    setter.call(field, text);
    field.dispatchEvent(new Event("input", { bubbles: true }));
  });
}

async function pressButton(name: string, scope: ParentNode = document) {
  const button = getByRole("button", name, scope);
  await act(async () => {
    button.dispatchEvent(new MouseEvent("click", { bubbles: true, cancelable: true, button: 0 }));
    await Promise.resolve();
  });
  await nextTick();
}

const form = () => document.querySelector<HTMLElement>("[data-cookie-form]");
const formField = (label: string) => {
  const labelElement = Array.from(form()!.querySelectorAll("label")).find((candidate) => candidate.textContent === label);
  if (!labelElement) throw new Error(`No form field labelled "${label}"`);
  return document.getElementById(labelElement.htmlFor) as HTMLInputElement;
};
const alertText = () => form()?.querySelector('[role="alert"]')?.textContent ?? null;
const group = (domain: string) => document.querySelector<HTMLElement>(`[data-cookie-domain="${domain}"]`)!;
const text = () => document.body.textContent ?? "";

const values = (fields: Partial<CookieFormValues>): CookieFormValues => ({ ...cookieFormValues(null, "api.test"), name: "sid", ...fields });

describe("the form's values and checks", () => {
  it.each([
    ["an empty domain", { domain: "  " }, "Domain is required"],
    ["an empty name", { name: " " }, "Name is required"],
    ["both empty, the domain first", { domain: "", name: "" }, "Domain is required"],
    ["an expiry that reads as no date", { expires: "tomorrow-ish" }, "Invalid expiration date"],
  ])("refuses %s", (_, fields, error) => {
    expect(cookieInputFromForm(values(fields), undefined)).toEqual({ ok: false, error });
  });

  it("trims the domain, name and path, keeps the value as typed, and maps Not set to null", () => {
    const checked = cookieInputFromForm(values({ domain: " .API.test ", name: " sid ", value: " a b ", path: "  " }), "id-1");
    expect(checked).toEqual({
      ok: true,
      input: { id: "id-1", domain: ".API.test", name: "sid", value: " a b ", path: "/", expires: null, secure: false, httpOnly: false, sameSite: null },
    });
  });

  it("turns a local expiry into UTC text and back to the same minute", () => {
    const local = "2031-04-05T06:07";
    const checked = cookieInputFromForm(values({ expires: local }), undefined);
    if (!checked.ok) throw new Error(checked.error);
    expect(checked.input.expires).toBe(new Date(2031, 3, 5, 6, 7).toISOString());
    expect(toLocalDateTimeInput(checked.input.expires)).toBe(local);
  });

  it("shows an empty expiry for a session cookie and for a stored expiry that reads as no date", () => {
    expect(cookieFormValues(cookie({ expires: null }), null).expires).toBe("");
    expect(cookieFormValues(cookie({ expires: "garbage" }), null).expires).toBe("");
    expect(cookieFormValues(cookie({ sameSite: null }), null).sameSite).toBe("none");
  });
});

describe("the cookie list", () => {
  it("groups by domain with counts, shows Session for no or unreadable expiry and a dash for an empty value", () => {
    showManager([
      cookie({ domain: "a.test", name: "one", value: "" }),
      cookie({ domain: "b.test", name: "x", expires: "not a date" }),
      cookie({ domain: "b.test", name: "y", secure: true }),
    ]);
    expect(group("a.test").textContent).toContain("(1 cookie)");
    expect(group("b.test").textContent).toContain("(2 cookies)");
    const single = group("a.test").querySelector('[data-cookie-row="one"]')!;
    expect(single.textContent).toContain("—");
    expect(single.textContent).toContain("Session");
    expect(group("b.test").querySelector('[data-cookie-row="x"]')!.textContent).toContain("Session");
    expect(group("b.test").querySelector('[data-cookie-row="y"] [aria-label="Secure: yes"]')).not.toBeNull();
    expect(group("b.test").querySelector('[data-cookie-row="y"] [aria-label="HTTP Only: no"]')).not.toBeNull();
  });

  it("says the jar is empty, or that the search hides every domain", () => {
    showManager([cookie({ domain: "a.test" })]);
    typeInto(getByRole("textbox", "Search cookies by domain"), "  A.TE ");
    expect(group("a.test")).not.toBeNull();
    typeInto(getByRole("textbox", "Search cookies by domain"), "zzz");
    expect(text()).toContain("No domains match your search.");
  });

  it("offers Add Cookie when the jar is empty", () => {
    showManager([]);
    expect(text()).toContain("No cookies yet. Send a request or add one manually.");
  });

  it("deletes a cookie or a whole domain only when the user consents", async () => {
    const { jar } = showManager([cookie({ domain: "a.test", name: "one" }), cookie({ domain: "a.test", name: "two" })]);
    const confirm = vi.spyOn(window, "confirm").mockReturnValue(false);
    await pressButton("Delete one", group("a.test"));
    expect(confirm).toHaveBeenLastCalledWith('Delete cookie "one"?');
    await pressButton("Delete all cookies for a.test");
    expect(confirm).toHaveBeenLastCalledWith("Delete all 2 cookie(s) for a.test?");
    expect(jar()).toHaveLength(2);

    confirm.mockReturnValue(true);
    await pressButton("Delete one", group("a.test"));
    expect(rows.deleteCookie).toHaveBeenCalledWith("id-a.test-one");
    expect(jar().map((entry) => entry.name)).toEqual(["two"]);
    await pressButton("Delete all cookies for a.test");
    expect(rows.deleteCookiesByDomain).toHaveBeenCalledWith("a.test", "ws-1");
    expect(jar()).toEqual([]);
  });
});

describe("the cookie form", () => {
  it("shows the form's errors and submits nothing until domain and name are given", async () => {
    showManager([]);
    await pressButton("Add Cookie");
    expect(getByRole("heading", "Add Cookie")).toBeTruthy();
    await pressButton("Add", form()!);
    expect(alertText()).toBe("Domain is required");
    typeInto(formField("Domain"), "api.test");
    await pressButton("Add", form()!);
    expect(alertText()).toBe("Name is required");
    expect(rows.upsertCookie).not.toHaveBeenCalled();
  });

  it("fills in the group's domain for a new cookie, adds it and closes", async () => {
    const { jar } = showManager([cookie({ domain: "a.test", name: "one" })]);
    await pressButton("Add cookie for a.test");
    expect(formField("Domain").value).toBe("a.test");
    expect(formField("Path").value).toBe("/");
    typeInto(formField("Name"), "two");
    typeInto(formField("Value"), "2");
    await pressButton("Add", form()!);
    expect(rows.upsertCookie).toHaveBeenCalledWith(expect.objectContaining({ domain: "a.test", name: "two", value: "2", path: "/" }), "ws-1");
    expect(form()).toBeNull();
    expect(jar().map((entry) => entry.name)).toEqual(["one", "two"]);
  });

  it("keeps the form open with the failure's message, or a fallback when it has none", async () => {
    showManager([cookie({ domain: "a.test", name: "one" })]);
    vi.mocked(rows.upsertCookie).mockRejectedValueOnce("UNIQUE constraint failed: cookies.workspace_id, cookies.domain, cookies.name, cookies.path");
    await pressButton("Edit one");
    expect(getByRole("heading", "Edit Cookie")).toBeTruthy();
    typeInto(formField("Name"), "two");
    await pressButton("Save", form()!);
    expect(alertText()).toBe("UNIQUE constraint failed: cookies.workspace_id, cookies.domain, cookies.name, cookies.path");
    expect(formField("Name").value).toBe("two");

    vi.mocked(rows.upsertCookie).mockRejectedValueOnce({});
    await pressButton("Save", form()!);
    expect(alertText()).toBe("Failed to save cookie");
    expect(form()).not.toBeNull();
  });

  it("saves an opened cookie unchanged with its id and its expiry to the minute", async () => {
    const expires = new Date(2030, 0, 2, 3, 4, 0).toISOString();
    showManager([cookie({ domain: "a.test", name: "one", expires, httpOnly: true, sameSite: "Lax" })]);
    await pressButton("Edit one");
    await pressButton("Save", form()!);
    expect(rows.upsertCookie).toHaveBeenCalledWith(
      { id: "id-a.test-one", domain: "a.test", name: "one", value: "v", path: "/", expires, secure: false, httpOnly: true, sameSite: "Lax" },
      "ws-1",
    );
  });
});
