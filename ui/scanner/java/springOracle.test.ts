// @vitest-environment node
/// <reference types="node" />
// The Java compiler is the oracle: hand-written controllers are compiled with
// javac against small stand-ins of Spring's mapping annotations (runtime
// retention, the same names and members), and a reflection lister prints the
// method and path of every handler as Spring combines them. The scan of the
// same sources must agree on every plain case; each fixture lists where it
// is known to differ, and why. Nothing compiled is ever loaded by the scanner.
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { afterAll, describe, expect, it } from "vitest";
import { diskScanFs } from "../core/testing";
import { scanProject } from "../scan";

const workspace = mkdtempSync(join(tmpdir(), "korvane-spring-oracle-"));
afterAll(() => rmSync(workspace, { recursive: true, force: true }));

function writeFiles(root: string, files: Record<string, string>): void {
  for (const [path, text] of Object.entries(files)) {
    mkdirSync(dirname(join(root, path)), { recursive: true });
    writeFileSync(join(root, path), text);
  }
}

const mapping = (name: string) => `package org.springframework.web.bind.annotation;
import java.lang.annotation.*;
@Retention(RetentionPolicy.RUNTIME) @Target(ElementType.METHOD)
public @interface ${name} { String[] value() default {}; String[] path() default {}; String name() default ""; }
`;

const parameterAnnotation = (name: string) => `package org.springframework.web.bind.annotation;
import java.lang.annotation.*;
@Retention(RetentionPolicy.RUNTIME) @Target(ElementType.PARAMETER)
public @interface ${name} { String value() default ""; String name() default ""; boolean required() default true; String defaultValue() default ""; }
`;

const ANNOTATION_PACKAGE = "org/springframework/web/bind/annotation";

const STUBS: Record<string, string> = {
  "org/springframework/stereotype/Controller.java": `package org.springframework.stereotype;
import java.lang.annotation.*;
@Retention(RetentionPolicy.RUNTIME) @Target(ElementType.TYPE)
public @interface Controller { String value() default ""; }
`,
  [`${ANNOTATION_PACKAGE}/RestController.java`]: `package org.springframework.web.bind.annotation;
import java.lang.annotation.*;
@Retention(RetentionPolicy.RUNTIME) @Target(ElementType.TYPE)
public @interface RestController { String value() default ""; }
`,
  [`${ANNOTATION_PACKAGE}/RequestMethod.java`]: `package org.springframework.web.bind.annotation;
public enum RequestMethod { GET, HEAD, POST, PUT, PATCH, DELETE, OPTIONS, TRACE }
`,
  [`${ANNOTATION_PACKAGE}/RequestMapping.java`]: `package org.springframework.web.bind.annotation;
import java.lang.annotation.*;
@Retention(RetentionPolicy.RUNTIME) @Target({ElementType.TYPE, ElementType.METHOD})
public @interface RequestMapping { String[] value() default {}; String[] path() default {}; String name() default ""; RequestMethod[] method() default {}; }
`,
  [`${ANNOTATION_PACKAGE}/ResponseBody.java`]: `package org.springframework.web.bind.annotation;
import java.lang.annotation.*;
@Retention(RetentionPolicy.RUNTIME) @Target({ElementType.TYPE, ElementType.METHOD})
public @interface ResponseBody {}
`,
  ...Object.fromEntries(["GetMapping", "PostMapping", "PutMapping", "PatchMapping", "DeleteMapping"].map((name) => [`${ANNOTATION_PACKAGE}/${name}.java`, mapping(name)])),
  ...Object.fromEntries(["PathVariable", "RequestParam", "RequestHeader"].map((name) => [`${ANNOTATION_PACKAGE}/${name}.java`, parameterAnnotation(name)])),
  [`${ANNOTATION_PACKAGE}/RequestBody.java`]: `package org.springframework.web.bind.annotation;
import java.lang.annotation.*;
@Retention(RetentionPolicy.RUNTIME) @Target(ElementType.PARAMETER)
public @interface RequestBody { boolean required() default true; }
`,
};

// Prints "Class METHOD /path handler" for every handler, combining the class's
// paths with the method's as Spring does; a RequestMapping without methods answers ALL.
const LISTER = `import java.io.File;
import java.lang.annotation.Annotation;
import java.lang.reflect.Method;
import java.nio.file.*;
import java.util.*;
import java.util.stream.*;
import org.springframework.stereotype.Controller;
import org.springframework.web.bind.annotation.*;

public class ListMappings {
  public static void main(String[] args) throws Exception {
    Path root = Paths.get(args[0]);
    List<String> names;
    try (Stream<Path> walk = Files.walk(root)) {
      names = walk.map(path -> root.relativize(path).toString()).filter(name -> name.endsWith(".class"))
          .map(name -> name.substring(0, name.length() - 6).replace(File.separatorChar, '.')).sorted().collect(Collectors.toList());
    }
    List<String> lines = new ArrayList<>();
    for (String name : names) {
      Class<?> type = Class.forName(name, false, ListMappings.class.getClassLoader());
      if (!type.isAnnotationPresent(RestController.class) && !type.isAnnotationPresent(Controller.class)) continue;
      RequestMapping base = type.getAnnotation(RequestMapping.class);
      String[] prefixes = base == null ? new String[] {""} : paths(base.path(), base.value());
      for (Method method : type.getDeclaredMethods()) {
        for (Annotation annotation : method.getAnnotations()) {
          String[] verbs;
          String[] paths;
          if (annotation instanceof GetMapping m) { verbs = new String[] {"GET"}; paths = paths(m.path(), m.value()); }
          else if (annotation instanceof PostMapping m) { verbs = new String[] {"POST"}; paths = paths(m.path(), m.value()); }
          else if (annotation instanceof PutMapping m) { verbs = new String[] {"PUT"}; paths = paths(m.path(), m.value()); }
          else if (annotation instanceof PatchMapping m) { verbs = new String[] {"PATCH"}; paths = paths(m.path(), m.value()); }
          else if (annotation instanceof DeleteMapping m) { verbs = new String[] {"DELETE"}; paths = paths(m.path(), m.value()); }
          else if (annotation instanceof RequestMapping m) {
            verbs = m.method().length == 0 ? new String[] {"ALL"} : Arrays.stream(m.method()).map(Enum::name).toArray(String[]::new);
            paths = paths(m.path(), m.value());
          } else continue;
          for (String prefix : prefixes) for (String path : paths) for (String verb : verbs)
            lines.add(type.getSimpleName() + " " + verb + " " + join(prefix, path) + " " + method.getName());
        }
      }
    }
    Collections.sort(lines);
    lines.forEach(System.out::println);
  }

  static String[] paths(String[] path, String[] value) {
    String[] chosen = path.length > 0 ? path : value;
    return chosen.length == 0 ? new String[] {""} : chosen;
  }

  static String join(String prefix, String path) {
    String joined = ("/" + prefix + "/" + path).replaceAll("/+", "/");
    return joined.length() > 1 && joined.endsWith("/") ? joined.substring(0, joined.length() - 1) : joined;
  }
}
`;

interface Fixture {
  source: string;
  /** Routes the lister prints that the scan does not give, each with the reason. */
  missing?: Record<string, string>;
  /** Routes the scan gives that the lister does not print, each with the reason. */
  extra?: Record<string, string>;
}

const IMPORTS = "import org.springframework.web.bind.annotation.*;\n";

const FIXTURES: Record<string, Fixture> = {
  UserController: {
    source: `package com.example.web;
${IMPORTS}
@RestController
@RequestMapping("/api/users")
public class UserController {
  @GetMapping
  public String list() { return "[]"; }

  @GetMapping("/{id}")
  public String get(@PathVariable Long id) { return ""; }

  @PostMapping
  public String create(@RequestBody String body) { return body; }

  @PutMapping(path = "/{id}")
  public String update(@PathVariable("id") Long userId, @RequestBody String body) { return body; }

  @PatchMapping(value = "/{id}/name")
  public String rename(@PathVariable Long id, @RequestParam(defaultValue = "x") String name) { return name; }

  @DeleteMapping("/{id}")
  public void delete(@PathVariable Long id) {}

  @RequestMapping(value = "/search", method = RequestMethod.GET)
  public String search(@RequestParam String q) { return q; }

  @RequestMapping(path = {"/a", "/b"}, method = {RequestMethod.GET, RequestMethod.POST})
  public String both() { return ""; }

  @GetMapping({"/x", "/y"})
  public String twoPaths() { return ""; }
}
`,
  },
  OrderController: {
    source: `package com.example.orders;
${IMPORTS}import org.springframework.stereotype.Controller;

/** Orders, without a class path. */
@Controller
@ResponseBody
public class OrderController {
  // @GetMapping("/commented-out")
  @GetMapping("/orders")
  protected String orders() throws java.io.IOException { return ""; }

  @PostMapping(value = "orders/")
  private String place(@RequestHeader("X-Trace") String trace) { return trace; }

  @DeleteMapping(path = {"/orders/{id}", "/orders/{id}/cancel"})
  public static void cancel(@PathVariable("id") String id) {}

  public String helper() { return ""; }
}
`,
  },
  QuirksController: {
    source: `package com.example.web;
${IMPORTS}
@RestController
@RequestMapping("/quirks")
public class QuirksController {
  static final String PING = "/ping";

  @GetMapping("/plain")
  public String plain() { return ""; }

  @GetMapping("/hidden")
  String packagePrivate() { return ""; }

  @GetMapping("/annotated")
  public @ResponseBody String annotatedReturn() { return ""; }

  @GetMapping(PING)
  public String constantPath() { return ""; }

  @RequestMapping("/any")
  public String anyMethod() { return ""; }

  @GetMapping("/files/{name:.+}")
  public String file(@PathVariable String name) { return name; }
}
`,
    missing: {
      "ALL /quirks/any": "a RequestMapping without methods answers every method; the scan offers GET",
      "GET /quirks/files/{name:.+}": "the variable's pattern is stripped from the path",
    },
    extra: {
      "GET /quirks/any": "a RequestMapping without methods answers every method; the scan offers GET",
      "GET /quirks/files/{name}": "the variable's pattern is stripped from the path",
    },
  },
  VersionedController: {
    source: `package com.example.web;
${IMPORTS}
@RestController
@RequestMapping({"/v1/items", "/v2/items"})
public class VersionedController {
  @GetMapping("/{id}")
  public String get(@PathVariable Long id) { return ""; }
}
`,
    missing: {},
  },
};

const POM = `<project><modelVersion>4.0.0</modelVersion>
<dependencies><dependency><groupId>org.springframework.boot</groupId><artifactId>spring-boot-starter-web</artifactId></dependency></dependencies>
</project>
`;

function listMappings(): string[] {
  const stubs = join(workspace, "stubs");
  const sources = join(workspace, "sources");
  const classes = join(workspace, "classes");
  writeFiles(stubs, { ...STUBS, "ListMappings.java": LISTER });
  writeFiles(sources, Object.fromEntries(Object.entries(FIXTURES).map(([name, fixture]) => [`${name}.java`, fixture.source])));
  const javaFiles = (folder: string): string[] =>
    readdirSync(folder, { withFileTypes: true }).flatMap((entry) => (entry.isDirectory() ? javaFiles(join(folder, entry.name)) : entry.name.endsWith(".java") ? [join(folder, entry.name)] : []));
  execFileSync("javac", ["-d", classes, ...javaFiles(stubs), ...javaFiles(sources)], { stdio: "pipe" });
  const out = execFileSync("java", ["-cp", classes, "ListMappings", classes], { encoding: "utf8" });
  return out.split("\n").filter((line) => line !== "");
}

describe("Spring routes against javac-compiled controllers", async () => {
  const listed = listMappings();
  const project = join(workspace, "project");
  writeFiles(project, {
    "pom.xml": POM,
    ...Object.fromEntries(Object.entries(FIXTURES).map(([name, fixture]) => [`src/main/java/com/example/${name}.java`, fixture.source])),
  });
  const result = await scanProject(diskScanFs(), { projectPath: project });

  it("lists handlers for every fixture", () => {
    const classes = new Set(listed.map((line) => line.split(" ")[0]));
    expect([...classes].sort()).toEqual(Object.keys(FIXTURES).sort());
  });

  it.each(Object.entries(FIXTURES))("agrees on the method and path of every handler of %s but the listed differences", (name, fixture) => {
    const oracle = new Set(listed.filter((line) => line.startsWith(`${name} `)).map((line) => line.split(" ").slice(1, 3).join(" ")));
    const scanned = new Set(result.endpoints.filter((endpoint) => endpoint.controller === name).map((endpoint) => `${endpoint.method} ${endpoint.path}`));
    const missing = [...oracle].filter((route) => !scanned.has(route)).sort();
    const extra = [...scanned].filter((route) => !oracle.has(route)).sort();
    expect({ missing, extra }).toEqual({ missing: Object.keys(fixture.missing ?? {}).sort(), extra: Object.keys(fixture.extra ?? {}).sort() });
    expect(oracle.size - missing.length).toBeGreaterThan(0);
  });
});
