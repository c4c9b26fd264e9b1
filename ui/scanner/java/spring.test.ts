// @vitest-environment node
import { describe, expect, it } from "vitest";
import type { ScanProgress, ScannedEndpoint } from "../core";
import { PROJECT_ROOT, memoryScanFs } from "../core/testing";
import { scanProject } from "../scan";
import { controllerFolder, fallbackSpringRoutes, humanizeHandlerName, joinSpringPath, responseStatusOf, stripPathVariableRegex } from ".";
import { readSecurityConfig } from "./security";
import type { JavaHandlerMethod } from ".";

const POM = `<project><dependencies>
<dependency><groupId>org.springframework.boot</groupId><artifactId>spring-boot-starter-web</artifactId></dependency>
</dependencies></project>`;

const MAIN = "src/main/java/com/shop";

const USER_CONTROLLER = `package com.shop.web;

@RestController
@RequestMapping("/api/users")
public class UserController {
  @GetMapping("/{id}")
  public User getUser(@PathVariable Long id) { return null; }

  @PostMapping
  public User createUser(@RequestBody CreateUserRequest request) { return null; }

  @DeleteMapping("/{id}")
  public void deleteUser(@PathVariable("id") Long userId) {}

  @DeleteMapping("/backups")
  public void createBackup() {}

  @RequestMapping(value = "/x", method = {RequestMethod.GET, RequestMethod.POST})
  public String both() { return ""; }

  @RequestMapping("/only-path")
  public String onlyPath() { return ""; }

  @GetMapping("/files/{name:.+}")
  public byte[] file(@PathVariable String name) { return null; }

  @GetMapping("/search")
  public List<User> search(@RequestParam(defaultValue = "10") int limit, @RequestParam(required = false) String q, @RequestParam boolean active, Pageable page) { return null; }

  @GetMapping("/filter")
  public List<User> filter(@ModelAttribute UserFilter filter) { return null; }

  @PostMapping("/filter")
  public List<User> filterForm(@ModelAttribute UserFilter filter) { return null; }

  @PutMapping("/{id}/profile")
  public User profile(@PathVariable Long id, UserFilter form, HttpServletRequest request) { return null; }

  @GetMapping("/plain")
  public List<User> plain(UserFilter filter, String name) { return null; }

  @PostMapping("/avatar")
  public void avatar(MultipartFile file) {}

  @PostMapping("/accept")
  @ResponseStatus(HttpStatus.ACCEPTED)
  public void accept(@RequestHeader("X-Trace") String trace) {}

  @PostMapping("/teapot")
  @ResponseStatus(HttpStatus.I_AM_A_TEAPOT)
  public void teapot() {}
}
`;

const MODELS = `package com.shop.dto;
public class CreateUserRequest { private String email; private String name; }
public class UserFilter { private String name; private int age; private List<String> tags; }
`;

const SECURED = `@RestController
@PreAuthorize("hasRole('ADMIN')")
public class AdminController {
  @GetMapping("/admin/stats")
  public String stats() { return ""; }
}
`;

async function scanSpring(files: Record<string, string>, progress: ScanProgress[] = []) {
  return scanProject(memoryScanFs({ "pom.xml": POM, ...files }), { projectPath: PROJECT_ROOT, onProgress: (event) => progress.push(event) });
}

const byRoute = (endpoints: ScannedEndpoint[]) => new Map(endpoints.map((endpoint) => [`${endpoint.method} ${endpoint.path}`, endpoint]));

describe("Spring Boot routes of a controller", async () => {
  const result = await scanSpring({ [`${MAIN}/web/UserController.java`]: USER_CONTROLLER, [`${MAIN}/dto/Models.java`]: MODELS });
  const routes = byRoute(result.endpoints);
  const route = (key: string) => {
    const found = routes.get(key);
    if (!found) throw new Error(`no route ${key}; found ${[...routes.keys()].join(", ")}`);
    return found;
  };

  it("scans the project as Java and Spring Boot", () => {
    expect([result.language, result.framework]).toEqual(["java", "spring-boot"]);
  });

  it("gives the handler's route its name, folder, description, parameters and status", () => {
    expect(route("GET /api/users/{id}")).toMatchObject({
      id: "GET:/api/users/{id}:src/main/java/com/shop/web/UserController.java",
      name: "Get User",
      folder: ["User"],
      description: "Spring Boot UserController.getUser",
      controller: "UserController",
      handler: "getUser",
      lineNumber: 6,
      tags: ["spring-boot"],
      pathParameters: [{ name: "id", type: "Long", required: true, in: "path", example: "1" }],
      responses: [{ statusCode: 200 }],
    });
  });

  it.each([
    ["POST /api/users", 201],
    ["DELETE /api/users/{id}", 204],
    ["DELETE /api/users/backups", 201],
    ["GET /api/users/x", 200],
    ["POST /api/users/x", 201],
    ["GET /api/users/only-path", 200],
    ["POST /api/users/accept", 202],
    ["POST /api/users/teapot", 201],
  ])("gives %s the status %i", (key, status) => {
    expect(route(key).responses).toEqual([{ statusCode: status }]);
  });

  it("has a RequestMapping with only a path answer GET alone", () => {
    expect([...routes.keys()].filter((key) => key.endsWith("/only-path"))).toEqual(["GET /api/users/only-path"]);
  });

  it("gives a RequestBody its model's JSON body", () => {
    expect(route("POST /api/users").requestBody).toEqual({
      contentType: "application/json",
      schema: { email: "", name: "" },
      example: '{\n  "email": "",\n  "name": ""\n}',
    });
  });

  it("strips a path variable's pattern with a warning", () => {
    expect(route("GET /api/users/files/{name}").warnings).toContain("Stripped path variable regex for '{name}'");
  });

  it("reads request parameters with their defaults and the paging parameters", () => {
    expect(route("GET /api/users/search").queryParameters).toEqual([
      { name: "limit", type: "int", required: true, in: "query", example: "10" },
      { name: "q", type: "String", required: false, in: "query", example: "" },
      { name: "active", type: "boolean", required: true, in: "query", example: false },
      { name: "page", type: "integer", required: false, in: "query", example: 0 },
      { name: "size", type: "integer", required: false, in: "query", example: 20 },
      { name: "sort", type: "string", required: false, in: "query", example: "id,asc" },
    ]);
  });

  it("expands a model attribute into query fields on GET and into a form body on POST", () => {
    expect(route("GET /api/users/filter").queryParameters.map((parameter) => [parameter.name, parameter.example])).toEqual([
      ["name", ""],
      ["age", 0],
    ]);
    expect(route("POST /api/users/filter").requestBody).toEqual({
      contentType: "application/x-www-form-urlencoded",
      schema: { name: "", age: 0 },
      example: "name=&age=0",
    });
  });

  it("takes an unannotated model as a form body on PUT only, and never a String", () => {
    expect(route("PUT /api/users/{id}/profile").requestBody?.contentType).toBe("application/x-www-form-urlencoded");
    expect(route("GET /api/users/plain").requestBody).toBeUndefined();
  });

  it("gives a MultipartFile a multipart body and a request header a header parameter", () => {
    expect(route("POST /api/users/avatar").requestBody).toEqual({ contentType: "multipart/form-data", schema: { file: "" } });
    expect(route("POST /api/users/accept").headers).toEqual([{ name: "X-Trace", type: "String", required: true, in: "header", example: "" }]);
  });
});

describe("Spring Boot project rules", () => {
  it("puts the context path and servlet path in front of every route", async () => {
    const result = await scanSpring({
      "src/main/resources/application.properties": "server.servlet.context-path=/app\nspring.mvc.servlet.path=/rest\n",
      [`${MAIN}/web/UserController.java`]: USER_CONTROLLER,
    });
    expect(result.endpoints[0].path).toBe("/app/rest/api/users/{id}");
  });

  it("gives every handler of a class with PreAuthorize bearer authentication", async () => {
    const [endpoint] = (await scanSpring({ [`${MAIN}/AdminController.java`]: SECURED })).endpoints;
    expect(endpoint.authentication).toEqual({ type: "bearer", scheme: "Bearer", middleware: ["PreAuthorize"], required: true });
    expect(endpoint.middleware).toEqual([{ name: "PreAuthorize", type: "auth", source: `@PreAuthorize("hasRole('ADMIN')")` }]);
  });

  it("keeps the route of the file of higher priority when two declare the same method and path", async () => {
    const twin = (name: string) => `@RestController\npublic class ${name} {\n  @GetMapping("/same")\n  public String ${name.toLowerCase()}() { return ""; }\n}\n`;
    const result = await scanSpring({ "src/main/java/a/Helper.java": twin("Helper"), [`${MAIN}/web/SameController.java`]: twin("SameController") });
    expect(result.endpoints.map((endpoint) => endpoint.controller)).toEqual(["SameController"]);
  });

  it("says so when the file walk stops at the scan's limit", async () => {
    const fs = memoryScanFs({ "pom.xml": POM, [`${MAIN}/AdminController.java`]: SECURED, [`${MAIN}/model/A.java`]: "class A {}", [`${MAIN}/model/B.java`]: "class B {}" });
    const result = await scanProject(fs, { projectPath: PROJECT_ROOT, maxFiles: 1 });
    expect(result.endpoints.map((endpoint) => endpoint.warnings)).toEqual([[]]);
    expect(result.warnings).toEqual([{ message: "Scanned the first 1 files of 3; the rest were not read. Scan a subfolder to reach them.", severity: "warning" }]);
  });

  it("adds the read failures to the first route, at most five", async () => {
    const files: Record<string, string> = { [`${MAIN}/AdminController.java`]: SECURED };
    const fs = memoryScanFs({ "pom.xml": POM, ...files });
    const broken = ["A", "B", "C", "D", "E", "F"].map((name) => `/project/src/main/java/com/shop/Broken${name}.java`);
    const listing = fs.readDir.bind(fs);
    fs.readDir = async (path) => [...(await listing(path)), ...(path === "/project/src/main/java/com/shop" ? broken.map((file) => ({ name: file.slice(file.lastIndexOf("/") + 1), isDirectory: false })) : [])];
    const [endpoint] = (await scanProject(fs, { projectPath: PROJECT_ROOT })).endpoints;
    expect(endpoint.warnings).toEqual(["A", "B", "C", "D", "E"].map((name) => `Failed to read src/main/java/com/shop/Broken${name}.java: ENOENT: no such file: /project/src/main/java/com/shop/Broken${name}.java`));
  });

  it("does not take a Java project without Spring for Spring Boot", async () => {
    const result = await scanProject(memoryScanFs({ "pom.xml": "<project/>", "src/main/java/App.java": "class App {}" }), { projectPath: PROJECT_ROOT });
    expect(result.framework).toBe("none");
    expect(result.warnings.map((warning) => warning.message)).toEqual(["No Maven/Gradle dependencies parsed from project manifests.", "No supported frameworks detected for Java."]);
  });

  it("detects Spring from a sampled source when no dependency names it", async () => {
    const result = await scanProject(memoryScanFs({ "pom.xml": "<project/>", "src/main/java/AdminController.java": SECURED }), { projectPath: PROJECT_ROOT });
    expect(result.framework).toBe("spring-boot");
  });

  it("reports discovering no files and no reading progress for a project with only test sources", async () => {
    const progress: ScanProgress[] = [];
    const result = await scanSpring({ "src/test/java/AdminControllerTest.java": SECURED }, progress);
    expect(result.endpoints).toEqual([]);
    expect(progress.filter((event) => event.stage === "discovering-files" || event.stage === "parsing").map((event) => event.message)).toEqual(["Discovered 0 Java files..."]);
  });

  it("serves the mappings of an interface a controller implements and of a class it extends", async () => {
    const result = await scanSpring({
      [`${MAIN}/api/PetApi.java`]: `@RequestMapping("/api")\npublic interface PetApi {\n  @GetMapping("/pets/{petId}")\n  ResponseEntity<Pet> getPet(@PathVariable("petId") Integer petId);\n  @RequestMapping(value = {"/pets", "/animals"}, method = {RequestMethod.POST, RequestMethod.PUT})\n  ResponseEntity<Pet> savePet(@RequestBody Pet pet);\n}\n`,
      [`${MAIN}/web/BaseController.java`]: `public abstract class BaseController {\n  @GetMapping("/health")\n  public String health() { return "ok"; }\n}\n`,
      [`${MAIN}/web/PetRestController.java`]: `@RestController\npublic class PetRestController extends BaseController implements PetApi {\n  @Override\n  public ResponseEntity<Pet> getPet(Integer petId) { return null; }\n  @Override\n  public ResponseEntity<Pet> savePet(Pet pet) { return null; }\n}\n`,
      [`${MAIN}/model/Pet.java`]: "public class Pet { private String name; }",
    });
    expect(result.endpoints.map((endpoint) => `${endpoint.method} ${endpoint.path}`)).toEqual([
      "GET /api/health", "GET /api/pets/{petId}", "POST /api/pets", "PUT /api/pets", "POST /api/animals", "PUT /api/animals",
    ]);
    expect([result.endpoints[1].controller, result.endpoints[1].pathParameters[0].name, result.endpoints[2].requestBody?.schema]).toEqual(["PetRestController", "petId", { name: "" }]);
  });

  it("binds a form to the validated model, with the fields it inherits", async () => {
    const result = await scanSpring({
      [`${MAIN}/model/BaseEntity.java`]: "public class BaseEntity { protected Integer id; }",
      [`${MAIN}/model/NamedEntity.java`]: "public class NamedEntity extends BaseEntity { private String name; }",
      [`${MAIN}/model/Pet.java`]: "public class Pet extends NamedEntity { private LocalDate birthDate; }",
      [`${MAIN}/model/Owner.java`]: "public class Owner { private String lastName; private String city; }",
      [`${MAIN}/web/PetController.java`]: `@Controller\n@RequestMapping("/owners/{ownerId}")\nclass PetController {\n  @PostMapping("/pets/new")\n  public String processCreationForm(Owner owner, @Valid Pet pet, BindingResult result, ModelMap model) { return ""; }\n  @GetMapping("/vets")\n  public @ResponseBody List<Vet> showVets() { return null; }\n}\n`,
    });
    const [create, vets] = result.endpoints;
    expect([create.method, create.path, create.requestBody?.example]).toEqual(["POST", "/owners/{ownerId}/pets/new", "id=0&name=&birthDate=2024-01-01"]);
    expect([vets.method, vets.path]).toEqual(["GET", "/owners/{ownerId}/vets"]);
  });

  it("serves each module under its own context path, from its configuration or the config server's file for it", async () => {
    const controller = (name: string, path: string) => `@RestController\npublic class ${name} {\n  @GetMapping("${path}")\n  public String get() { return ""; }\n}\n`;
    const result = await scanProject(
      memoryScanFs({
        "pom.xml": POM,
        "account-service/pom.xml": "<project><parent><artifactId>piggy</artifactId></parent><artifactId>account-service</artifactId></project>",
        "account-service/src/main/java/a/AccountController.java": controller("AccountController", "/current"),
        "auth/pom.xml": "<project><artifactId>auth</artifactId></project>",
        "auth/src/main/resources/application.properties": "server.servlet.context-path=/uaa\n",
        "auth/src/main/java/u/UserController.java": controller("UserController", "/users"),
        "config/pom.xml": "<project><artifactId>config</artifactId></project>",
        "config/src/main/resources/shared/account-service.yml": "server:\n  servlet:\n    context-path: /accounts\n",
        "account-service/src/test/resources/application.yml": "server:\n  servlet:\n    context-path: /test\n",
      }),
      { projectPath: PROJECT_ROOT },
    );
    expect(result.endpoints.map((endpoint) => endpoint.path).sort()).toEqual(["/accounts/current", "/uaa/users"]);
  });

  it("decides each route's authentication from the security configuration's matchers, in the order written", async () => {
    const controller = `@RestController\n@RequestMapping("/api")\npublic class PollController {\n  @PostMapping("/auth/signin")\n  public String signin() { return ""; }\n  @GetMapping("/polls/{id}")\n  public String poll() { return ""; }\n  @PostMapping("/polls")\n  public String create() { return ""; }\n  @GetMapping("/user/me")\n  @PreAuthorize("hasRole('USER')")\n  public String me() { return ""; }\n}\n`;
    const config = `@EnableWebSecurity\npublic class SecurityConfig extends WebSecurityConfigurerAdapter {\n  protected void configure(HttpSecurity http) throws Exception {\n    http.csrf().disable()\n      .authorizeRequests()\n        .antMatchers("/api/auth/**").permitAll()\n        .antMatchers(HttpMethod.GET, "/api/polls/**", "/api/users/**").permitAll()\n        .anyRequest().authenticated();\n    http.addFilterBefore(jwtAuthenticationFilter(), UsernamePasswordAuthenticationFilter.class);\n  }\n}\n`;
    const result = await scanSpring({ [`${MAIN}/web/PollController.java`]: controller, [`${MAIN}/config/SecurityConfig.java`]: config });
    expect(result.endpoints.map((endpoint) => [`${endpoint.method} ${endpoint.path}`, endpoint.authentication?.type, endpoint.authentication?.middleware])).toEqual([
      ["POST /api/auth/signin", undefined, undefined],
      ["GET /api/polls/{id}", undefined, undefined],
      ["POST /api/polls", "bearer", ["SecurityFilterChain"]],
      ["GET /api/user/me", "bearer", ["PreAuthorize"]],
    ]);
  });

  it("reads a controller interface with the fallback reader", async () => {
    const api = `@RestController\n@RequestMapping("/api/orders")\npublic interface OrderApi {\n  @GetMapping("/{id}")\n  public Order get(@PathVariable Long id);\n  @PostMapping\n  public Order create(@RequestBody Order order);\n}\n`;
    const result = await scanSpring({ [`${MAIN}/OrderApi.java`]: api });
    expect(result.endpoints.map((endpoint) => [endpoint.method, endpoint.path, endpoint.responses[0].statusCode, endpoint.requestBody])).toEqual([
      ["GET", "/api/orders/{id}", 200, undefined],
      ["POST", "/api/orders", 201, undefined],
    ]);
  });
});

describe("Spring naming and path rules", () => {
  it.each([
    ["UserController", ["User"]],
    ["UserRestController", ["User"]],
    ["UserResource", ["User"]],
    ["OrderResource", ["Order"]],
    ["Controller", ["Controller"]],
    ["Users", ["Users"]],
  ])("files %s under %j", (name, folder) => {
    expect(controllerFolder(name)).toEqual(folder);
  });

  it.each([
    ["getUserById", "Get User By Id"],
    ["getURL", "Get U R L"],
  ])("names %s %s", (handler, name) => {
    expect(humanizeHandlerName(handler)).toBe(name);
  });

  it.each([
    [["", "/"], "/"],
    [["/api/", "/users/"], "/api/users"],
    [["api", "{id}"], "/api/{id}"],
    [[undefined, "  ", "/x//y/"], "/x/y"],
  ])("joins %j as %s", (parts, path) => {
    expect(joinSpringPath(parts)).toBe(path);
  });

  it("cuts a variable pattern that holds a brace at its first brace", () => {
    expect(stripPathVariableRegex("/v/{id:[0-9]{3}}")).toEqual({ path: "/v/{id}}", warnings: ["Stripped path variable regex for '{id}'"] });
  });

  it.each([
    [{ value: "HttpStatus.CREATED" }, 201],
    [{ code: "HttpStatus.NOT_FOUND" }, 404],
    [{ value: "418" }, 418],
    [{ value: "HttpStatus.I_AM_A_TEAPOT" }, undefined],
  ])("reads ResponseStatus %j as %j", (args, status) => {
    const method: JavaHandlerMethod = { name: "x", params: [], lineNumber: 1, annotations: [{ name: "ResponseStatus", args, raw: "" }] };
    expect(responseStatusOf(method)).toBe(status);
  });

  it("suppresses the class's own mapping in the fallback reader", () => {
    const routes = fallbackSpringRoutes('@RestController\n@RequestMapping("/base")\npublic class C {\n  @GetMapping("/a")\n  public String a();\n}', "C.java");
    expect(routes.map((route) => `${route.method} ${route.path}`)).toEqual(["GET /base/a"]);
  });
});

describe("Spring security configuration", () => {
  const configure = (chain: string, extra = "") =>
    `public class SecurityConfig {\n  SecurityFilterChain chain(HttpSecurity http) {\n    http.authorizeRequests(auth -> auth\n      .antMatchers("/open/**").permitAll()\n      .anyRequest().authenticated())${chain};\n    ${extra}\n  }\n}\n`;
  it.each([
    ["a JWT filter named by a word of its own", configure("", "http.addFilterBefore(new JwtRequestFilter(), UsernamePasswordAuthenticationFilter.class);"), "bearer"],
    ["the resource server's JWT", configure(".oauth2ResourceServer(o -> o.jwt())"), "bearer"],
    ["basic login, a JWT word that is no filter beside it", configure(".httpBasic()", "String jwtSecret = null;"), "basic"],
    ["form login", configure(".formLogin()"), "session"],
  ])("reads %s", (_, source, type) => {
    const config = readSecurityConfig(source, "");
    expect(config?.authentication.type).toBe(type);
    expect(config?.rules.map((rule) => [rule.patterns, rule.permitted])).toEqual([
      [["/open/**"], true],
      [[], false],
    ]);
  });
});
