// The authentication a Spring Security configuration demands of each route:
// its request matchers in the order written (antMatchers, mvcMatchers,
// requestMatchers, anyRequest) with what each asks (permitAll or a login),
// and the kind of login the configuration sets up.
import type { EndpointAuth, RawRoute } from "../core";
import { blankJavaComments, matchParenForward } from "./reader";

export interface SecurityRule {
  method?: string;
  /** Ant-style patterns; none stands for anyRequest(). */
  patterns: string[];
  permitted: boolean;
}

export interface SecurityConfig {
  rules: SecurityRule[];
  authentication: EndpointAuth;
  /** The configuration's module folder ("" for the project), whose routes it guards. */
  folder: string;
}

const MATCHERS = /\.(antMatchers|mvcMatchers|requestMatchers|regexMatchers|pathMatchers|anyRequest|anyExchange)\s*\(/g;
const DECISION = /^\s*(?:\)\s*)?\.\s*(permitAll|authenticated|fullyAuthenticated|denyAll|anonymous|hasRole|hasAnyRole|hasAuthority|hasAnyAuthority|access|rememberMe)\s*\(/;

/** Whether a word of the text names a JWT filter (JwtAuthFilter, JwtRequestFilter…). */
function namesJwtFilter(text: string): boolean {
  if (!/jwt/i.test(text)) return false;
  for (const [word] of text.matchAll(/\w+/g)) {
    const lower = word.toLowerCase();
    const jwt = lower.indexOf("jwt");
    if (jwt !== -1 && lower.includes("filter", jwt + 3)) return true;
  }
  return false;
}

function loginKind(text: string): EndpointAuth {
  if (/oauth2ResourceServer|\.jwt\s*\(|jwtauthentication|bearertoken|@EnableResourceServer|ResourceServerConfigurer/i.test(text) || namesJwtFilter(text)) return { type: "bearer", scheme: "Bearer", middleware: ["SecurityFilterChain"], required: true };
  if (/\.httpBasic\s*\(/.test(text)) return { type: "basic", middleware: ["SecurityFilterChain"], required: true };
  if (/\.formLogin\s*\(/.test(text)) return { type: "session", middleware: ["SecurityFilterChain"], required: true };
  return { type: "bearer", middleware: ["SecurityFilterChain"], required: true };
}

/** The security configuration of one source, if it configures HttpSecurity. */
export function readSecurityConfig(source: string, folder: string): SecurityConfig | undefined {
  if (!/HttpSecurity|ServerHttpSecurity|ResourceServerConfigurer/.test(source)) return undefined;
  const text = blankJavaComments(source);
  const rules: SecurityRule[] = [];
  for (const match of text.matchAll(MATCHERS)) {
    const open = match.index + match[0].length - 1;
    const close = matchParenForward(text, open);
    if (close === -1) continue;
    const args = text.slice(open + 1, close);
    const decision = DECISION.exec(text.slice(close + 1, close + 200));
    if (!decision) continue;
    const method = /HttpMethod\.(\w+)/.exec(args)?.[1];
    const patterns = match[1].startsWith("any") ? [] : [...args.matchAll(/"([^"]*)"/g)].map((quoted) => quoted[1]);
    if (!match[1].startsWith("any") && patterns.length === 0 && method === undefined) continue;
    rules.push({ method, patterns, permitted: decision[1] === "permitAll" || decision[1] === "anonymous" });
  }
  const configuresLogin = rules.length > 0 || /@EnableResourceServer|ResourceServerConfigurer|\.authenticated\s*\(/.test(text);
  return configuresLogin ? { rules, authentication: loginKind(text), folder } : undefined;
}

/** Whether an Ant-style pattern (`**` any segments, `*` within one, `{name}` one) matches a path. */
export function antMatches(pattern: string, path: string): boolean {
  const split = (text: string) => text.split("/").filter((part) => part !== "");
  const parts = split(pattern);
  const segments = split(path);
  const segmentMatches = (part: string, segment: string) => {
    if (part === "*" || /^\{[^}]+\}$/.test(part)) return true;
    // A route's own placeholder stands for any value a pattern can take.
    if (/^\{[^}]+\}$/.test(segment)) return true;
    const expression = new RegExp(`^${part.replace(/[.+^$()|[\]\\]/g, "\\$&").replace(/\{[^{}]+\}/g, "[^/]+").replace(/\*/g, "[^/]*").replace(/\?/g, "[^/]")}$`);
    return expression.test(segment);
  };
  const match = (p: number, s: number): boolean => {
    if (p === parts.length) return s === segments.length;
    if (parts[p] === "**") {
      for (let next = s; next <= segments.length; next++) if (match(p + 1, next)) return true;
      return false;
    }
    return s < segments.length && segmentMatches(parts[p], segments[s]) && match(p + 1, s + 1);
  };
  return match(0, 0);
}

/** The authentication the configuration gives a route with none of its own: the first matching rule decides. */
export function securedAuthentication(config: SecurityConfig, method: string, paths: readonly string[]): EndpointAuth | undefined {
  for (const rule of config.rules) {
    if (rule.method !== undefined && rule.method !== method) continue;
    const matches = rule.patterns.length === 0 || rule.patterns.some((pattern) => paths.some((path) => antMatches(pattern, path)));
    if (!matches) continue;
    return rule.permitted ? undefined : config.authentication;
  }
  return undefined;
}

/** Routes without authentication of their own take their module's security configuration's. */
export function applySecurityConfigs(routes: RawRoute[], configs: readonly SecurityConfig[], contextPathOf: (route: RawRoute) => string | undefined): RawRoute[] {
  if (configs.length === 0) return routes;
  return routes.map((route) => {
    if (route.authentication) return route;
    const config = configs.filter((candidate) => candidate.folder === "" || route.sourceFile.startsWith(`${candidate.folder}/`)).sort((a, b) => b.folder.length - a.folder.length)[0];
    if (!config) return route;
    // Matchers see the path inside the application, without its context path.
    const context = contextPathOf(route);
    const inside = context && route.path.startsWith(context) ? route.path.slice(context.replace(/\/$/, "").length) || "/" : route.path;
    const authentication = securedAuthentication(config, route.method, [inside, route.path]);
    return authentication ? { ...route, authentication, middleware: [...route.middleware, { name: "SecurityFilterChain", type: "auth" }] } : route;
  });
}
