// @vitest-environment node
import { afterEach, describe, expect, it, vi } from "vitest";
import {
  DYNAMIC_VARIABLES,
  FAKE_CITIES,
  FAKE_COLORS,
  FAKE_COMPANIES,
  FAKE_COUNTRIES,
  FAKE_FIRST_NAMES,
  FAKE_LAST_NAMES,
  LOREM_WORDS,
  generateDynamicValue,
  listDynamicVariableNames,
  randomIntBetween,
  resolveDynamicVariables,
} from "./index";

const oneOf = (items: readonly string[]) => new RegExp(`^(${items.map((item) => item.replace(/[.*+?^${}()|[\]\\]/g, "\\$&")).join("|")})$`);
const SENTENCE = /^[A-Z][a-z]*( [a-z]+){4,11}\.$/;
const inRange = (min: number, max: number) => (text: string) => /^(0|[1-9]\d*)$/.test(text) && Number(text) >= min && Number(text) <= max;

// Every row of the table with what its value must look like.
const formats: Array<[string, RegExp | ((text: string) => boolean)]> = [
  ["$uuid", /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/],
  ["$guid", /^[0-9A-F]{32}$/],
  ["$timestamp", (text) => /^\d+$/.test(text) && Math.abs(Number(text) - Date.now()) < 60_000],
  ["$isoTimestamp", /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z$/],
  ["$randomInt", inRange(0, 1000)],
  ["$randomFloat", (text) => Number(text) >= 0 && Number(text) < 1 && String(Number(text)) === text],
  ["$randomBoolean", /^(true|false)$/],
  ["$randomFirstName", oneOf(FAKE_FIRST_NAMES)],
  ["$randomLastName", oneOf(FAKE_LAST_NAMES)],
  ["$randomFullName", (text) => FAKE_FIRST_NAMES.includes(text.split(" ")[0]) && FAKE_LAST_NAMES.includes(text.split(" ")[1]) && text.split(" ").length === 2],
  ["$randomEmail", /^user([1-9]\d{2,3})@(example\.com|example\.org|example\.net|mail\.example)$/],
  ["$randomPhone", /^\+1-[2-9]\d{2}-[2-9]\d{2}-[1-9]\d{3}$/],
  ["$randomCompany", oneOf(FAKE_COMPANIES)],
  ["$randomCity", oneOf(FAKE_CITIES)],
  ["$randomCountry", oneOf(FAKE_COUNTRIES)],
  ["$randomColor", oneOf(FAKE_COLORS)],
  ["$randomPassword", /^[a-zA-Z0-9!@#$%^&*]{12}$/],
  ["$randomLorem", oneOf(LOREM_WORDS)],
  ["$randomSentence", SENTENCE],
  ["$randomParagraph", (text) => {
    const sentences = text.split(/(?<=\.) /);
    return sentences.length >= 2 && sentences.length <= 4 && sentences.every((sentence) => SENTENCE.test(sentence));
  }],
  ["$randomImage", (text) => {
    const url = new URL(text);
    const match = /^\/seed\/([1-9]\d*)\/400\/300$/.exec(url.pathname);
    return url.protocol === "https:" && !!match && Number(match[1]) <= 9999;
  }],
  ["$randomAvatar", (text) => {
    const url = new URL(text);
    return url.protocol === "https:" && url.pathname === "/150" && /^u=[0-9a-f-]{36}$/.test(url.search.slice(1));
  }],
];

afterEach(() => vi.restoreAllMocks());

// A stand-in random source that always answers the same word.
const fillWith = (word: number) => (array: ArrayBufferView) => {
  (array as Uint32Array).fill(word);
  return array;
};

describe("dynamic variables", () => {
  it("lists the 22 names in table order", () => {
    expect(listDynamicVariableNames()).toEqual(formats.map(([name]) => name));
    expect(Object.keys(DYNAMIC_VARIABLES)).toHaveLength(22);
  });

  it.each(formats)("%s gives a value of its format every time", (name, format) => {
    for (let round = 0; round < 50; round += 1) {
      const value = generateDynamicValue(name)!;
      if (format instanceof RegExp) expect(value).toMatch(format);
      else expect(format(value), value).toBe(true);
    }
  });

  it("takes a name with or without its dollar, and nothing else", () => {
    expect(generateDynamicValue("randomBoolean")).toMatch(/^(true|false)$/);
    expect(generateDynamicValue("$RandomBoolean")).toBeUndefined();
    expect(generateDynamicValue("$constructor")).toBeUndefined();
    expect(generateDynamicValue("")).toBeUndefined();
  });

  it("draws from the cryptographic source and reaches both ends of each list", () => {
    const source = vi.spyOn(globalThis.crypto, "getRandomValues");
    source.mockImplementation(fillWith(0));
    expect(generateDynamicValue("$randomColor")).toBe(FAKE_COLORS[0]);
    expect(randomIntBetween(200, 999)).toBe(200);
    source.mockImplementation(fillWith(0xffffffff));
    expect(generateDynamicValue("$randomColor")).toBe(FAKE_COLORS[FAKE_COLORS.length - 1]);
    expect(generateDynamicValue("$randomInt")).toBe("1000");
    expect(randomIntBetween(200, 999)).toBe(999);
    expect(source).toHaveBeenCalled();
  });

  it("makes UUIDs with the platform's UUID source", () => {
    const uuid = vi.spyOn(globalThis.crypto, "randomUUID").mockReturnValue("0a1b2c3d-0000-4000-8000-00000000abcd");
    expect(generateDynamicValue("$uuid")).toBe("0a1b2c3d-0000-4000-8000-00000000abcd");
    expect(generateDynamicValue("$guid")).toBe("0A1B2C3D000040008000" + "00000000ABCD");
    expect(uuid).toHaveBeenCalledTimes(2);
  });
});

describe("resolveDynamicVariables", () => {
  it.each([
    { script: "const id = '{{$uuid}}';", check: /^const id = '[0-9a-f-]{36}';$/ },
    { script: "x = '{{  $randomBoolean  }}'", check: /^x = '(true|false)'$/ },
    { script: "url = '{{baseUrl}}/{{ token }}'", check: /^url = '\{\{baseUrl\}\}\/\{\{ token \}\}'$/ },
    { script: "u = '{{$unknownThing}}' v = '{{$9lives}}' w = '{{uuid}}'", check: /^u = '\{\{\$unknownThing\}\}' v = '\{\{\$9lives\}\}' w = '\{\{uuid\}\}'$/ },
  ])("turns $script into a script the worker can run", ({ script, check }) => {
    expect(resolveDynamicVariables(script)).toMatch(check);
  });
});
