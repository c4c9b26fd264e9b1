import type { ScriptResponse } from "../protocol";
import { messageText as text } from "./format";

const fail = (message: string): never => {
  throw new Error(message);
};

export interface Expectation {
  to: Expectation;
  be: Expectation;
  have: Expectation;
  equal(expected: unknown): Expectation;
  eql(expected: unknown): Expectation;
  oneOf(list: readonly unknown[]): Expectation;
  below(limit: number): Expectation;
  above(limit: number): Expectation;
  a(type: string): Expectation;
  readonly json: { schema(schema: unknown): Expectation };
  readonly true: Expectation;
  readonly false: Expectation;
  readonly null: Expectation;
  readonly undefined: Expectation;
  readonly empty: Expectation;
}

const TYPE_NAMES: Record<string, string> = { string: "a string", number: "a number", boolean: "a boolean" };

export function createExpectation(value: unknown): Expectation {
  const self = {} as Expectation;
  const check = (ok: boolean, message: () => string) => {
    if (!ok) fail(message());
    return self;
  };
  Object.defineProperties(self, {
    to: { get: () => self },
    be: { get: () => self },
    have: { get: () => self },
    true: { get: () => check(value === true, () => `Expected true but got ${text(value)}`) },
    false: { get: () => check(value === false, () => `Expected false but got ${text(value)}`) },
    null: { get: () => check(value === null, () => `Expected null but got ${text(value)}`) },
    undefined: { get: () => check(value === undefined, () => `Expected undefined but got ${text(value)}`) },
    empty: {
      get: () =>
        check(
          value === null || value === undefined || value === "" || (Array.isArray(value) && value.length === 0),
          () => `Expected empty value but got ${text(value)}`,
        ),
    },
    json: {
      get: () => ({
        schema: (_schema: unknown) => check(typeof value === "object" && value !== null, () => "Expected JSON object"),
      }),
    },
  });
  self.equal = (expected) => check(value === expected, () => `Expected ${text(expected)} but got ${text(value)}`);
  self.eql = (expected) => {
    const want = JSON.stringify(expected);
    const got = JSON.stringify(value);
    return check(want === got, () => `Expected ${want} but got ${got}`);
  };
  self.oneOf = (list) => check(Array.isArray(list) && list.some((entry) => entry === value), () => `Expected one of ${text(list)} but got ${text(value)}`);
  self.below = (limit) => check(typeof value === "number" && value < limit, () => `Expected ${text(value)} to be below ${limit}`);
  self.above = (limit) => check(typeof value === "number" && value > limit, () => `Expected ${text(value)} to be above ${limit}`);
  self.a = (type) => {
    if (type === "object") return check(typeof value === "object" && value !== null, () => `Expected an object but got ${typeof value}`);
    const name = TYPE_NAMES[type];
    if (name === undefined) return self;
    return check(typeof value === type, () => `Expected ${name} but got ${typeof value}`);
  };
  return self;
}

export interface ResponseExpectation {
  to: ResponseExpectation;
  be: ResponseExpectation;
  have: ResponseExpectation;
  status(code: number): ResponseExpectation;
  header(name: string, value?: string): ResponseExpectation;
  jsonBody(path: string, expected?: unknown): ResponseExpectation;
  responseTimeBelow(limit: number): ResponseExpectation;
  readonly json: boolean;
  readonly success: boolean;
}

export function findHeader(headers: Record<string, string>, name: string): [string, string] | undefined {
  const wanted = String(name).toLowerCase();
  return Object.entries(headers).find(([key]) => key.toLowerCase() === wanted);
}

function parseBody(body: string): { ok: true; value: unknown } | { ok: false } {
  try {
    return { ok: true, value: JSON.parse(body) };
  } catch {
    return { ok: false };
  }
}

export function createResponseExpectation(response: ScriptResponse): ResponseExpectation {
  const self = {} as ResponseExpectation;
  Object.defineProperties(self, {
    to: { get: () => self },
    be: { get: () => self },
    have: { get: () => self },
    json: {
      get: () => {
        if (!parseBody(response.body).ok) fail("Response is not valid JSON");
        return true;
      },
    },
    success: {
      get: () => {
        if (response.status < 200 || response.status >= 300) fail(`Expected success status but got ${response.status}`);
        return true;
      },
    },
  });
  self.status = (code) => {
    if (response.status !== code) fail(`Expected status ${code} but got ${response.status}`);
    return self;
  };
  self.header = (...args: [string, string?]) => {
    const [name, value] = args;
    const found = findHeader(response.headers, name);
    if (!found) fail(`Expected header "${name}" to exist`);
    if (args.length > 1 && found![1] !== value) fail(`Expected header "${name}" to be "${value}" but got "${found![1]}"`);
    return self;
  };
  self.jsonBody = (...args: [string, unknown?]) => {
    const [path, expected] = args;
    const parsed = parseBody(response.body);
    if (!parsed.ok) return fail("Response body is not valid JSON");
    if (args.length < 2) return self;
    let current: unknown = parsed.value;
    for (const part of String(path).split(".").filter((piece) => piece !== "")) {
      if (current === null || typeof current !== "object") fail(`Path "${path}" not found in response JSON`);
      current = Object.hasOwn(current as object, part) ? (current as Record<string, unknown>)[part] : undefined;
    }
    if (JSON.stringify(current) !== JSON.stringify(expected)) fail(`Expected ${path} to be ${text(expected)} but got ${text(current)}`);
    return self;
  };
  self.responseTimeBelow = (limit) => {
    if (!(response.time < limit)) fail(`Expected response time below ${limit}ms but got ${response.time}ms`);
    return self;
  };
  return self;
}
