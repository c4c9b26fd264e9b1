// @vitest-environment node
import { describe, expect, it } from "vitest";
import { folder, request } from "./fixtures";
import { filterRequestSearchItems, folderPathsById, parseRequestSearch, prepareRequestSearch, requestMatchesSearch, requestSearchFilter, toRequestSearchItems } from "./search";

describe("parsing a search text", () => {
  const cases: { text: string; method: string | null; part: string; why?: string }[] = [
    { text: "", method: null, part: "" },
    { text: "   ", method: null, part: "" },
    { text: "  Users ", method: null, part: "users" },
    { text: "method:post users", method: "POST", part: "users" },
    { text: "Method:get", method: "GET", part: "" },
    { text: "users METHOD:delete  Admin", method: "DELETE", part: "users   admin", why: "only the space before the token goes" },
    { text: "METHOD:", method: null, part: "method:", why: "nothing after the colon is no token" },
    { text: "METHOD: users", method: null, part: "method: users" },
    { text: "xmethod:get", method: null, part: "xmethod:get", why: "the token must start a word" },
    { text: "method:get method:post", method: "GET", part: "method:post", why: "only the first token counts" },
    { text: "a\tmethod:query", method: "QUERY", part: "a" },
  ];
  it.each(cases)("reads $text as method $method and text '$part'", ({ text, method, part }) => {
    expect(parseRequestSearch(text)).toEqual({ method, text: part });
  });
});

describe("matching one request", () => {
  const rows: [string, string, string, string, boolean][] = [
    ["POST", "Create users", "http://h/x", "method:post users", true],
    ["GET", "Create users", "http://h/x", "method:post users", false],
    ["post", "x", "http://h/x", "method:POST", true],
    ["GET", "x", "http://h/USERS", "users", true],
    ["DELETE", "x", "http://h/x", "dele", true],
    ["GET", "x", "http://h/x", "", true],
    ["GET", "x", "http://h/x", "nothing", false],
  ];
  it.each(rows)("%s %s %s against %s is %s", (method, name, url, text, expected) => {
    expect(requestMatchesSearch(method, name, url, text)).toBe(expected);
  });
});

describe("folder paths", () => {
  it("joins the chain from the collection down with ' / '", () => {
    const paths = folderPathsById([folder("api", null), folder("users", "api"), folder("admin", "users")]);
    expect(paths.get("admin")).toBe("api / users / admin");
    expect(paths.get("api")).toBe("api");
  });

  it("stops at a parent that is not listed", () => {
    expect(folderPathsById([folder("orphan", "gone"), folder("child", "orphan")]).get("child")).toBe("orphan / child");
  });

  it("ends a looping chain at the folder met twice instead of hanging", () => {
    const paths = folderPathsById([folder("a", "b"), folder("b", "c"), folder("c", "a")]);
    expect(paths.get("a")).toBe("c / b / a");
    expect(folderPathsById([folder("self", "self")]).get("self")).toBe("self");
  });
});

describe("filtering the flat list", () => {
  const folders = [folder("Users", null), folder("Admin", "Users"), folder("Shop", null)];
  const requests = [
    request("list", "Admin", { method: "GET" }),
    request("create user", "Shop", { method: "POST", url: "http://h/users" }),
    request("create order", "Shop", { method: "POST", url: "http://h/orders" }),
    request("loose", null, { method: "PUT" }),
  ];
  const items = toRequestSearchItems(requests, folders);
  const ids = (text: string) => filterRequestSearchItems(items, text).map((item) => item.id);

  it("gives each request its folder's path, and an empty one without a folder", () => {
    expect(items.map((item) => item.folderPath)).toEqual(["Users / Admin", "Shop", "Shop", ""]);
  });

  it("lists POST requests matching the text and every request whose folder path matches, whatever its method", () => {
    expect(ids("method:post users")).toEqual(["list", "create user"]);
  });

  it("lists everything for a blank text, in the store's order", () => {
    expect(ids("  ")).toEqual(["list", "create user", "create order", "loose"]);
  });

  it("applies a lone method token to every request", () => {
    expect(ids("method:put")).toEqual(["loose"]);
    expect(ids("method:patch")).toEqual([]);
  });
});

describe("the filter that remembers what was typed", () => {
  const folders = [folder("Users", null), folder("Admin", "Users"), folder("Shop", null)];
  const requests = [
    request("list", "Admin", { method: "GET" }),
    request("create user", "Shop", { method: "POST", url: "http://h/users" }),
    request("create order", "Shop", { method: "POST", url: "http://h/orders" }),
    request("get users", "Shop", { method: "GET", url: "http://h/users" }),
    request("loose", null, { method: "PUT" }),
  ];
  const items = toRequestSearchItems(requests, folders);
  const typings: [string, string[]][] = [
    ["typing on and deleting back", ["u", "us", "use", "user", "users", "user", "us", "u", "", "c", "cr"]],
    ["a method token before and after the text", ["method:post", "method:post u", "method:post us", "method:post", "method:get us", "us"]],
    ["a folder path that a method-only list leaves out", ["method:post", "method:post admin", "method:post a"]],
    ["a text that drops the earlier one", ["shop", "sho", "order", "orders", "ord"]],
  ];
  it.each(typings)("lists what a fresh filter lists at every key: %s", (_, texts) => {
    const filter = requestSearchFilter(prepareRequestSearch(items));
    for (const text of texts) expect(filter(text).map((item) => item.id), text).toEqual(filterRequestSearchItems(items, text).map((item) => item.id));
  });
});
