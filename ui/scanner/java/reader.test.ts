// @vitest-environment node
import { describe, expect, it } from "vitest";
import {
  blankJavaComments,
  bodyFromType,
  buildModelIndex,
  findJavaModel,
  formBodyFromModel,
  javaSampleValue,
  modelQueryParameters,
  parseAnnotationArgs,
  readControllerClasses,
  readParameters,
  simpleTypeName,
} from ".";

const controller = (body: string, head = "@RestController\npublic class UserController") => `${head} {\n${body}\n}\n`;

describe("comment blanking", () => {
  it("blanks comments in place and leaves strings as they are", () => {
    const source = 'a // @GetMapping("/x")\nb /* one\ntwo */ c "// not a comment" d';
    const blanked = blankJavaComments(source);
    expect(blanked.length).toBe(source.length);
    expect(blanked.split("\n").length).toBe(source.split("\n").length);
    expect(blanked).toBe(`a ${" ".repeat(20)}\nb ${" ".repeat(6)}\n${" ".repeat(6)} c "// not a comment" d`);
  });

  it("does not read a commented-out mapping, and counts lines as the file does", () => {
    const [found] = readControllerClasses(controller('  // @GetMapping("/old")\n  /* a\n  b */\n  @GetMapping("/new")\n  public String now() { return ""; }'));
    expect(found.methods.map((method) => [method.name, method.lineNumber])).toEqual([["now", 6]]);
  });
});

describe("annotation arguments", () => {
  it.each([
    ['value = {"/a", "/b"}, method = {RequestMethod.GET, RequestMethod.POST}', { value: ["/a", "/b"], method: ["GET", "POST"] }],
    ["required = false", { required: false }],
    ['"/users"', { value: "/users" }],
    ["", {}],
    ['{"/x", "/y"}', { value: ["/x", "/y"] }],
    ['path = "/p", produces = MediaType.APPLICATION_JSON_VALUE', { path: "/p", produces: "MediaType.APPLICATION_JSON_VALUE" }],
    ["HttpStatus.CREATED", { value: "HttpStatus.CREATED" }],
    ["method = RequestMethod.POST", { method: "POST" }],
    // A later named argument replaces the unnamed one.
    ['{"/a"}, value = "/b"', { value: "/b" }],
    // A text that begins and ends with a quote is one value, commas and all.
    ['"/a", value = "/b"', { value: '/a", value = "/b' }],
  ])("reads (%s)", (text, args) => {
    expect(parseAnnotationArgs(text)).toEqual(args);
  });
});

describe("controller classes", () => {
  it("gives a mapping written without parentheses no arguments", () => {
    const [found] = readControllerClasses(controller("  @GetMapping\n  public String all() { return \"\"; }"));
    expect(found.methods[0].annotations).toEqual([{ name: "GetMapping", args: {}, raw: "@GetMapping\n  " }]);
  });

  it("gives a class all annotations on one line or spread over lines with comments between", () => {
    const oneLine = readControllerClasses('@RestController @RequestMapping("/a")\npublic class A {}');
    const spread = readControllerClasses('@RestController\n/* why */\n@RequestMapping(\n  "/b")\npublic class B {}');
    expect(oneLine.map((found) => found.annotations.map((annotation) => annotation.name))).toEqual([["RestController", "RequestMapping"]]);
    expect(spread[0].annotations[1].args).toEqual({ value: "/b" });
  });

  it.each([
    ["a public static class", "@RestController\npublic static class Inner {\n  @GetMapping(\"/x\") public String x() { return null; }\n}"],
    ["a class annotated with the qualified name only", "@org.springframework.web.bind.annotation.RestController\npublic class Q {\n  @GetMapping(\"/x\") public String x() { return null; }\n}"],
  ])("does not read %s", (_, source) => {
    expect(readControllerClasses(source)).toEqual([]);
  });

  it("reads a handler declared with throws, one without an access modifier and one with its mapping after the modifier", () => {
    const [found] = readControllerClasses(
      controller(
        '  @GetMapping("/a")\n  public String a() throws IOException { return ""; }\n  @GetMapping("/b")\n  String b() { return ""; }\n  public @GetMapping("/c") @ResponseBody List<Vet> c() { return null; }\n  @GetMapping("/d") public static <T> List<T> d() { return null; }',
      ),
    );
    expect(found.methods.map((method) => [method.name, method.annotations.map((annotation) => annotation.name)])).toEqual([
      ["a", ["GetMapping"]], ["b", ["GetMapping"]], ["c", ["GetMapping", "ResponseBody"]], ["d", ["GetMapping"]],
    ]);
  });

  it("reads no handler of an interface's declarations", () => {
    const source = '@RestController\npublic class Api {\n  @GetMapping("/x")\n  public String x();\n}';
    expect(readControllerClasses(source)[0].methods).toEqual([]);
  });
});

describe("parameters", () => {
  it.each([
    ["@PathVariable final Long id", "final Long", "id"],
    ["String... tags", "String", "tags"],
    ["Map<String, Object> body", "Map<String, Object>", "body"],
    ['@RequestParam(value = "q", required = false) String query', "String", "query"],
    ["justName", "Object", "justName"],
  ])("reads %s as type %s named %s", (text, type, name) => {
    expect(readParameters(text).map((parameter) => [parameter.type, parameter.name])).toEqual([[type, name]]);
  });

  it("splits a list at its top-level commas only", () => {
    const params = readParameters('@RequestParam(defaultValue = "a,b") String q, Map<String, List<Long>> m, @RequestHeader("X-A") String h');
    expect(params.map((parameter) => parameter.name)).toEqual(["q", "m", "h"]);
    expect(params[0].annotations[0].args).toEqual({ defaultValue: "a,b" });
  });
});

describe("models and bodies", () => {
  const index = buildModelIndex([
    {
      text: `package com.shop.dto;
public class UserDto {
  private static final long serialVersionUID = 1L;
  private String name;
  private List<String> tags;
  private Address address;
  private Optional<String> nick;
  private int age;
}
public record Point(int x, int y) {}
record Sized(@Size(max = 5) String name) {}
class Form { private String name; private int age; private boolean active; }
class Empty { void run() {} }
`,
    },
  ]);

  it("keeps every model under its full name and its simple name", () => {
    expect(findJavaModel(index, "com.shop.dto.UserDto")).toBe(findJavaModel(index, "UserDto"));
    expect(findJavaModel(index, "Point")?.fields).toEqual([
      { name: "x", type: "int", required: true },
      { name: "y", type: "int", required: true },
    ]);
    // A component with an argument list holds ")", which ends the record's components early.
    expect(findJavaModel(index, "Sized")).toBeUndefined();
    expect(findJavaModel(index, "Empty")).toBeUndefined();
  });

  it("leaves lists and optional values out of a JSON body and counts constants", () => {
    const warnings: string[] = [];
    const body = bodyFromType("UserDto", index, "json", warnings);
    expect(body.schema).toEqual({ serialVersionUID: 0, name: "", address: null, age: 0 });
    expect(body.example).toBe('{\n  "serialVersionUID": 0,\n  "name": "",\n  "address": null,\n  "age": 0\n}');
    expect(warnings).toEqual([]);
  });

  it("writes a form body's example as encoded pairs", () => {
    expect(formBodyFromModel(findJavaModel(index, "Form")!).example).toBe("name=&age=0&active=false");
  });

  it("warns about a JSON body of a type without model, naming the type as written", () => {
    const warnings: string[] = [];
    expect(bodyFromType("List<UserDto>", index, "json", warnings)).toEqual({ contentType: "application/json", schema: {}, example: "{}" });
    expect(warnings).toEqual(["DTO schema not found for type 'List<UserDto>'; using empty JSON body"]);
  });

  it("gives a model's query parameters without lists", () => {
    const model = buildModelIndex([{ text: "class Q { private String name; private int age; private List<String> tags; }" }]).get("Q")!;
    expect(modelQueryParameters(model).map((parameter) => [parameter.name, parameter.example])).toEqual([
      ["name", ""],
      ["age", 0],
    ]);
  });

  it.each([
    ["java.util.List<Foo>", "List", []],
    ["String[]", "String[]", []],
    ["  java.time.LocalDate ", "LocalDate", "2024-01-01"],
    ["Map<String, Long>", "Map", {}],
    ["UUID", "UUID", "00000000-0000-0000-0000-000000000000"],
    ["Address", "Address", null],
  ])("names %j simply as %s with sample %j", (type, simple, sample) => {
    expect(simpleTypeName(type)).toBe(simple);
    expect(javaSampleValue(type)).toEqual(sample);
  });
});
