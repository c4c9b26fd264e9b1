/** The three scripts of a request, in the order the editor shows them. */
export type ScriptTab = "preRequest" | "postResponse" | "tests";

export const SCRIPT_TABS: ReadonlyArray<{ key: ScriptTab; label: string }> = [
  { key: "preRequest", label: "Pre Request" },
  { key: "postResponse", label: "Post Response" },
  { key: "tests", label: "Tests" },
];

export interface ScriptTemplate {
  id: string;
  name: string;
  description: string;
  /** The tab it is written for; "any" fits every tab. */
  tab: ScriptTab | "any";
  code: string;
}

const ECHO = "https://httpbin.org";

const lines = (...text: string[]) => text.join("\n");

export const SCRIPT_TEMPLATES: readonly ScriptTemplate[] = [
  {
    id: "echo-pre-request",
    name: "Echo: set header + JSON body",
    description: `Pre-request for ${ECHO}/post or echo servers`,
    tab: "preRequest",
    code: lines(
      'zv.request.setHeader("X-Korvane", "hello");',
      'zv.request.setBody({ name: "Korvane", ok: true });',
      'console.log("Pre-request ready", zv.request.url);',
    ),
  },
  {
    id: "echo-tests",
    name: "Echo: assert status + body",
    description: "Tests for httpbin.org/post or /headers",
    tab: "tests",
    code: lines(
      'zv.test("Status is 200", () => {',
      "  zv.response.to.have.status(200);",
      "});",
      "",
      'zv.test("Got JSON response", () => {',
      "  const body = zv.response.json();",
      '  zv.expect(body).to.be.a("object");',
      "  console.log(body);",
      "});",
    ),
  },
  {
    id: "httpbin-headers",
    name: "httpbin: assert echoed header",
    description: `GET ${ECHO}/headers — proves setHeader worked`,
    tab: "any",
    code: lines(
      "// Pre Request:",
      '//   zv.request.setHeader("X-Korvane", "hello");',
      "//",
      "// Tests:",
      'zv.test("Status is 200", () => {',
      "  zv.response.to.have.status(200);",
      "});",
      "",
      'zv.test("Echoed X-Korvane header", () => {',
      '  zv.expect(zv.response.json().headers["X-Korvane"]).to.eql("hello");',
      "});",
    ),
  },
  {
    id: "save-jwt",
    name: "Save JWT Token",
    description: "Extract JWT from response and save to environment",
    tab: "postResponse",
    code: lines(
      "if (zv.response.status === 200) {",
      '  const contentType = zv.response.getHeader("content-type") || "";',
      '  if (!contentType.includes("json")) {',
      '    console.error("Response is not JSON (content-type: " + contentType + ")");',
      "  } else {",
      "    const body = zv.response.json();",
      "    const token = body.token ?? body.access_token ?? body.data?.session?.access_token;",
      "    if (token) {",
      '      zv.environment.set("authToken", token);',
      '      console.log("Saved authToken");',
      "    } else {",
      '      console.error("Token not found in response");',
      "    }",
      "  }",
      "}",
    ),
  },
  {
    id: "status-test",
    name: "Status Test",
    description: "Assert response status is 200",
    tab: "tests",
    code: lines('zv.test("Status is 200", () => {', "  zv.response.to.have.status(200);", "});"),
  },
  {
    id: "json-body-test",
    name: "JSON Body Test",
    description: "Assert response is valid JSON",
    tab: "tests",
    code: lines('zv.test("Response is JSON", () => {', '  zv.expect(zv.response.json()).to.be.a("object");', "});"),
  },
  {
    id: "response-time",
    name: "Response Time Test",
    description: "Assert response time is below threshold",
    tab: "tests",
    code: lines('zv.test("Response time below 500ms", () => {', "  zv.response.to.have.responseTimeBelow(500);", "});"),
  },
  {
    id: "bearer-auth",
    name: "Set Bearer Auth",
    description: "Set Authorization header from environment variable",
    tab: "preRequest",
    code: lines(
      'const token = zv.environment.get("authToken");',
      "if (token) {",
      '  zv.request.setHeader("Authorization", "Bearer " + token);',
      "}",
    ),
  },
  {
    id: "random-email",
    name: "Random Email Variable",
    description: "Set a random email using dynamic variable",
    tab: "preRequest",
    code: 'zv.variables.set("email", "{{$randomEmail}}");',
  },
  {
    id: "uuid",
    name: "Generate UUID",
    description: "Set a UUID variable before request",
    tab: "preRequest",
    code: 'zv.variables.set("requestId", "{{$uuid}}");',
  },
  {
    id: "async-request",
    name: "Async Nested Request",
    description: "Send a nested request and use its response",
    tab: "preRequest",
    code: lines(
      "const answer = await zv.sendRequest({",
      '  url: zv.variables.replaceIn("{{baseUrl}}/auth/login"),',
      '  method: "POST",',
      '  headers: { "Content-Type": "application/json" },',
      '  body: JSON.stringify({ email: "user@example.com", password: "secret" }),',
      "});",
      'zv.environment.set("authToken", answer.json().token);',
    ),
  },
];

/** The templates the picker lists on a tab, in table order. */
export function templatesForTab(tab: ScriptTab): ScriptTemplate[] {
  return SCRIPT_TEMPLATES.filter((template) => template.tab === tab || template.tab === "any");
}

/** The tab a chosen template writes to: its own, or the current one for a template of any tab. */
export function templateTarget(template: ScriptTemplate, current: ScriptTab): ScriptTab {
  return template.tab === "any" ? current : template.tab;
}
