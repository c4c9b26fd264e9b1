// @vitest-environment node
import { describe, expect, it } from "vitest";
import { PROJECT_ROOT, memoryScanFs } from "../core/testing";
import {
  collectJavaFiles,
  detectJavaLanguage,
  detectJavaProject,
  hasSpringDependency,
  parseApplicationProperties,
  parseApplicationYaml,
  parseGradleDependencies,
  parsePomDependencies,
  scoreJavaFile,
} from ".";

const pom = (body: string) => `<project>\n${body}\n</project>\n`;

describe("Java project detection", () => {
  it.each([
    ["a root with only settings.gradle", { "settings.gradle": "rootProject.name = 'x'" }, true],
    ["a subfolder api holding a pom.xml", { "api/pom.xml": pom("") }, true],
    ["a build file under src only", { "src/pom.xml": pom("") }, false],
    ["a build file under build only", { "build/build.gradle": "" }, false],
    ["src/main/java without build files", { "src/main/java/App.java": "class App {}" }, true],
    ["a Node project", { "package.json": "{}" }, false],
  ])("%s: %s", async (_, files, expected) => {
    expect(await detectJavaLanguage(memoryScanFs(files), PROJECT_ROOT)).toBe(expected);
  });

  it("reads both the POM and the Gradle rules when the build system is unknown", async () => {
    const info = await detectJavaProject(
      memoryScanFs({
        "settings.gradle": "",
        "app/pom.xml": pom("<dependency><groupId>org.x</groupId><artifactId>maven-lib</artifactId></dependency>"),
        "app/build.gradle": "implementation 'org.y:gradle-lib:1.0'",
      }),
      PROJECT_ROOT,
    );
    expect(info.buildSystem).toBe("unknown");
    expect(info.dependencies).toEqual({ "org.x:maven-lib": "*", "maven-lib": "*", "org.y:gradle-lib": "1.0", "gradle-lib": "1.0" });
  });

  it.each([
    ["a parent starter with a version", pom("<parent><groupId>org.springframework.boot</groupId><artifactId>spring-boot-starter-parent</artifactId><version>3.2.1</version></parent>"), "3.2.1"],
    ["a parent starter without a version", pom("<parent><groupId>org.springframework.boot</groupId><artifactId>spring-boot-starter-parent</artifactId></parent>"), undefined],
    ["a starter with an explicit version", pom("<dependency><groupId>org.springframework.boot</groupId><artifactId>spring-boot-starter-web</artifactId><version>3.1.0</version></dependency>"), undefined],
  ])("takes the Spring Boot version of %s", async (_, text, version) => {
    const info = await detectJavaProject(memoryScanFs({ "pom.xml": text }), PROJECT_ROOT);
    expect(info.springBootVersion).toBe(version);
  });

  it("keeps a parent's keys at '*' without a version, and counts a commented-out dependency", () => {
    const map = parsePomDependencies(
      pom(`<parent><groupId>g</groupId><artifactId>spring-boot-starter-parent</artifactId></parent>
<!-- <dependency><groupId>old</groupId><artifactId>gone</artifactId><version>1</version></dependency> -->
<dependency><artifactId>bare</artifactId><version>\${lib.version}</version></dependency>`),
    );
    expect([...map]).toEqual([
      ["g:spring-boot-starter-parent", "*"],
      ["spring-boot-starter-parent", "*"],
      ["old:gone", "1"],
      ["gone", "1"],
      ["bare", "${lib.version}"],
    ]);
  });

  it.each([
    ["implementation 'org.springframework.boot:spring-boot-starter-web'", [["org.springframework.boot:spring-boot-starter-web", "*"], ["spring-boot-starter-web", "*"]]],
    [`plugins {\n  id("org.springframework.boot") version "3.3.0"\n}\ndependencies { implementation("a:b:2") }`, [["org.springframework.boot:spring-boot", "3.3.0"], ["spring-boot", "3.3.0"], ["a:b", "2"], ["b", "2"]]],
    ["implementation libs.spring.web\nimplementation project(':core')\nimplementation group: 'a', name: 'b'", []],
    ["testImplementation 'junit'", [["junit", "*"]]],
  ])("reads the Gradle dependencies of %j", (text, entries) => {
    expect([...parseGradleDependencies(text)]).toEqual(entries);
  });

  it("warns when no build file yields a dependency", async () => {
    const info = await detectJavaProject(memoryScanFs({ "pom.xml": pom("") }), PROJECT_ROOT);
    expect(info.warnings).toEqual(["No Maven/Gradle dependencies parsed from project manifests."]);
  });

  it.each([
    [{ "org.springframework.boot:spring-boot-starter-web": "*" }, true],
    [{ "org.springframework:spring-webmvc": "6.1" }, true],
    [{ "spring-boot": "3.3.0" }, true],
    [{ "com.acme:lib": "1" }, false],
  ])("tells whether %j names Spring", (dependencies, expected) => {
    expect(hasSpringDependency(dependencies)).toBe(expected);
  });
});

describe("servlet paths", () => {
  it("takes the last context path of a properties file", () => {
    expect(parseApplicationProperties("server.servlet.context-path=/shop\n# server.servlet.context-path=/x\nspring.mvc.servlet.path = /rest\nserver.servlet.context-path=/store\n")).toEqual({
      contextPath: "/store",
      servletPath: "/rest",
    });
  });

  it.each([
    ["nested keys", "server:\n  port: 8080\n  servlet:\n    context-path: /api\n", "/api"],
    ["a quoted value with a comment", "server:\n  servlet:\n    context-path: \"/q\" # why\n", "/q"],
    ["a context-path under a management section", "management:\n  server:\n    base-path: /m\n  context-path: /manage\n", "/manage"],
    ["a blank line inside the block", "server:\n\n  servlet:\n\n    context-path: /gap\n", "/gap"],
    ["no key", "server:\n  port: 1\n", undefined],
  ])("reads the context path of YAML with %s", (_, text, expected) => {
    expect(parseApplicationYaml(text).contextPath).toBe(expected);
  });

  it("reads the servlet path nested or dotted", () => {
    expect(parseApplicationYaml("spring:\n  mvc:\n    servlet:\n      path: /rest\n").servletPath).toBe("/rest");
    expect(parseApplicationYaml("spring.mvc.servlet.path: /flat\n").servletPath).toBe("/flat");
  });

  it("stops at the first file that gives a path, so a servlet path beside it is not read", async () => {
    const info = await detectJavaProject(
      memoryScanFs({
        "pom.xml": pom("<dependency><artifactId>a</artifactId></dependency>"),
        "src/main/resources/application.yml": "server:\n  servlet:\n    context-path: /app\n",
        "src/main/resources/application.properties": "spring.mvc.servlet.path=/rest\n",
      }),
      PROJECT_ROOT,
    );
    expect(info.contextPath).toBe("/app");
    expect(info.servletPath).toBeUndefined();
  });

  it("holds an empty properties value but looks further for the other path", async () => {
    const info = await detectJavaProject(
      memoryScanFs({
        "src/main/resources/application.properties": "server.servlet.context-path=\n",
        "application.yml": "server:\n  servlet:\n    context-path: /later\nspring:\n  mvc:\n    servlet:\n      path: /rest\n",
      }),
      PROJECT_ROOT,
    );
    expect(info.contextPath).toBe("");
    expect(info.servletPath).toBe("/rest");
  });
});

describe("Java sources", () => {
  it.each([
    ["src/main/java/com/shop/controllers/UserController.java", 90],
    ["src/main/java/com/shop/controller/UserController.java", 80],
    ["src/main/java/com/shop/web/rest/UserResource.java", 90],
    ["src/main/java/com/shop/dto/CreateUserRequest.java", 60],
    ["src/main/java/com/shop/DemoApplication.java", 60],
    ["controller/UserController.java", 30],
  ])("scores %s at %i", (path, score) => {
    expect(scoreJavaFile(path)).toBe(score);
  });

  const project = {
    "src/main/java/a/Util.java": "",
    "src/main/java/a/web/UserController.java": "",
    "src/test/java/UserControllerTest.java": "",
    "target/Gen.java": "",
    ".hidden/H.java": "",
    "src/main/java/a/Notes.JAVA": "",
  };

  it("lists main sources by priority and leaves tests, build output and hidden folders out", async () => {
    const files = await collectJavaFiles(memoryScanFs(project), PROJECT_ROOT);
    expect(files.map((file) => [file.relativePath, file.priority, file.isMainSource])).toEqual([
      ["src/main/java/a/web/UserController.java", 80, true],
      ["src/main/java/a/Util.java", 40, true],
    ]);
  });

  it("lists test sources when main sources are not preferred, and takes the first file of the walk under a limit of 1", async () => {
    const withTests = await collectJavaFiles(memoryScanFs(project), PROJECT_ROOT, { preferMainSources: false });
    expect(withTests.map((file) => file.relativePath)).toContain("src/test/java/UserControllerTest.java");
    const one = await collectJavaFiles(memoryScanFs(project), PROJECT_ROOT, { maxFiles: 1 });
    expect(one.map((file) => file.relativePath)).toEqual(["src/main/java/a/Util.java"]);
  });

  it("finds module source roots in listing order and the entry classes under them", async () => {
    const info = await detectJavaProject(
      memoryScanFs({
        "users/src/main/java/u/UsersApp.java": "@SpringBootApplication\npublic class UsersApp {}",
        "orders/src/main/java/o/OrdersApp.java": "// final class Hidden\n@SpringBootApplication\nclass OrdersApp {}",
      }),
      PROJECT_ROOT,
    );
    expect(info.sourceRoots).toEqual(["/project/orders/src/main/java", "/project/users/src/main/java"]);
    expect(info.entryClasses).toEqual(["Hidden", "UsersApp"]);
  });
});
