// @vitest-environment node
import { describe, expect, it } from "vitest";
import { createExpectation, createResponseExpectation } from "./expectations";
import { parseResponseJson } from "./scriptApi";

const run = (assertion: () => unknown): string | null => {
  try {
    assertion();
    return null;
  } catch (error) {
    return (error as Error).message;
  }
};

const circular: Record<string, unknown> = {};
circular.self = circular;

describe("assertions on a value", () => {
  it.each([
    { name: "equal", check: () => createExpectation(1).to.equal("1"), message: "Expected 1 but got 1" },
    { name: "equal by identity", check: () => createExpectation({ a: 1 }).to.equal({ a: 1 }), message: 'Expected {"a":1} but got {"a":1}' },
    { name: "equal passes", check: () => createExpectation("x").to.be.equal("x"), message: null },
    { name: "eql", check: () => createExpectation({ a: 1 }).to.eql({ a: 2 }), message: 'Expected {"a":2} but got {"a":1}' },
    { name: "eql passes", check: () => createExpectation([1, { b: 2 }]).to.eql([1, { b: 2 }]), message: null },
    { name: "oneOf", check: () => createExpectation(3).to.be.oneOf([1, 2]), message: "Expected one of [1,2] but got 3" },
    { name: "below", check: () => createExpectation("5").to.be.below(10), message: "Expected 5 to be below 10" },
    { name: "above", check: () => createExpectation(5).to.be.above(5), message: "Expected 5 to be above 5" },
    { name: "a string", check: () => createExpectation(1).to.be.a("string"), message: "Expected a string but got number" },
    { name: "a number", check: () => createExpectation("1").to.be.a("number"), message: "Expected a number but got string" },
    { name: "a boolean", check: () => createExpectation(undefined).to.be.a("boolean"), message: "Expected a boolean but got undefined" },
    { name: "an object on null", check: () => createExpectation(null).to.be.a("object"), message: "Expected an object but got object" },
    { name: "an array passes anything", check: () => createExpectation(1).to.be.a("array"), message: null },
    { name: "json schema", check: () => createExpectation("{}").to.have.json.schema({}), message: "Expected JSON object" },
    { name: "true", check: () => createExpectation(1).to.be.true, message: "Expected true but got 1" },
    { name: "false", check: () => createExpectation("false").to.be.false, message: "Expected false but got false" },
    { name: "null", check: () => createExpectation(undefined).to.be.null, message: "Expected null but got undefined" },
    { name: "undefined", check: () => createExpectation(circular).to.be.undefined, message: "Expected undefined but got [object Object]" },
    { name: "empty on an empty object", check: () => createExpectation({}).to.be.empty, message: "Expected empty value but got {}" },
    { name: "empty passes on an empty list", check: () => createExpectation([]).to.be.empty, message: null },
  ])("$name", ({ check, message }) => {
    expect(run(check)).toBe(message);
  });
});

const response = (changes: Partial<{ status: number; body: string; headers: Record<string, string>; time: number }> = {}) =>
  createResponseExpectation({ status: 200, statusText: "OK", headers: { "Content-Type": "application/json" }, body: '{"a":{"b":[1,2]}}', size: 1, time: 40, ...changes });

describe("assertions on the response", () => {
  it.each([
    { name: "status", check: () => response().to.have.status(201), message: "Expected status 201 but got 200" },
    { name: "header in another case", check: () => response().to.have.header("content-type"), message: null },
    { name: "missing header", check: () => response().to.have.header("X-Id"), message: 'Expected header "X-Id" to exist' },
    {
      name: "header value",
      check: () => response().to.have.header("content-type", "text/plain"),
      message: 'Expected header "content-type" to be "text/plain" but got "application/json"',
    },
    { name: "jsonBody on HTML", check: () => response({ body: "<p>" }).to.have.jsonBody("a"), message: "Response body is not valid JSON" },
    { name: "jsonBody path", check: () => response().to.have.jsonBody("a.b.1", 2), message: null },
    { name: "jsonBody path through a number", check: () => response().to.have.jsonBody("a.b.0.c", 1), message: 'Path "a.b.0.c" not found in response JSON' },
    { name: "jsonBody value", check: () => response().to.have.jsonBody("a.b", [2]), message: "Expected a.b to be [2] but got [1,2]" },
    { name: "responseTimeBelow", check: () => response().to.have.responseTimeBelow(40), message: "Expected response time below 40ms but got 40ms" },
    { name: "json", check: () => response({ body: "" }).to.be.json, message: "Response is not valid JSON" },
    { name: "success", check: () => response({ status: 302 }).to.be.success, message: "Expected success status but got 302" },
  ])("$name", ({ check, message }) => {
    expect(run(check)).toBe(message);
  });
});

describe("reading the response as JSON", () => {
  it.each([
    { body: "", message: "Response is not valid JSON." },
    { body: "  \n <html>\n  <body>", message: 'Response is not JSON — body looks like HTML. Use zv.response.text() instead. Starts with: "<html> <body>…"' },
    { body: "oops {", message: 'Response is not valid JSON. Body starts with: "oops {…"' },
    { body: "x".repeat(100), message: `Response is not valid JSON. Body starts with: "${"x".repeat(80)}…"` },
  ])("$body", ({ body, message }) => {
    expect(() => parseResponseJson(body)).toThrow(message);
  });
});
