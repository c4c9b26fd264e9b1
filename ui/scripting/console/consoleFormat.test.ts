// @vitest-environment node
import { describe, expect, it } from "vitest";
import { shownVariableValue } from "./consoleFormat";

describe("the console's form of a variable's value", () => {
  const forty = `abcd${"x".repeat(32)}wxyz`;
  it.each([
    { why: "masks a long value of a token key", key: "authToken", value: forty, shown: "abcd…wxyz" },
    { why: "shows a value of 8 characters whole", key: "authToken", value: "12345678", shown: "12345678" },
    { why: "masks at 9 characters", key: "password", value: "123456789", shown: "1234…6789" },
    { why: "matches the words in any letter case", key: "X-API-KEY", value: forty, shown: "abcd…wxyz" },
    { why: "finds the word inside a longer key", key: "clientSecretValue", value: forty, shown: "abcd…wxyz" },
    { why: "matches auth as part of a word", key: "oauthCode", value: forty, shown: "abcd…wxyz" },
    { why: "shows any length whole for other keys", key: "userName", value: forty, shown: forty },
    { why: "shows a number as written", key: "count", value: 5, shown: "5" },
    { why: "shows null as written", key: "token", value: null, shown: "null" },
    { why: "shows an object as its JSON text", key: "profile", value: { id: 7 }, shown: '{"id":7}' },
    { why: "masks the JSON text of an object under a secret key", key: "authData", value: { token: forty }, shown: '{"to…yz"}' },
    { why: "shows undefined by name", key: "missing", value: undefined, shown: "undefined" },
  ])("$why", ({ key, value, shown }) => {
    expect(shownVariableValue(key, value)).toBe(shown);
  });
});
