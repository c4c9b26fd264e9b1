export type MethodSemanticKind = "read" | "mutation" | "meta";

export interface HttpMethodInfo {
  name: string;
  safe: boolean;
  idempotent: boolean;
  supportsBody: boolean;
  cacheable: boolean;
  supportsStreaming: boolean;
  supportsMultipart: boolean;
  supportsGraphQL: boolean;
  icon: string;
  color: string;
  cssClass: string;
  description: string;
  tooltip: string;
  semanticKind: MethodSemanticKind;
  semanticLabel: string;
  documentation: string;
  order: number;
}

const SEMANTIC_LABELS: Record<MethodSemanticKind, string> = { read: "Read Operation", mutation: "Mutation", meta: "Meta" };

type Flags = [safe: boolean, idempotent: boolean, supportsBody: boolean, cacheable: boolean, supportsStreaming: boolean, supportsMultipart: boolean, supportsGraphQL: boolean];

function method(
  order: number,
  name: string,
  flags: Flags,
  semanticKind: MethodSemanticKind,
  icon: string,
  color: string,
  description: string,
  tooltip: string,
  documentation: string,
): HttpMethodInfo {
  const [safe, idempotent, supportsBody, cacheable, supportsStreaming, supportsMultipart, supportsGraphQL] = flags;
  return {
    name,
    safe,
    idempotent,
    supportsBody,
    cacheable,
    supportsStreaming,
    supportsMultipart,
    supportsGraphQL,
    icon,
    color,
    cssClass: name.toLowerCase(),
    description,
    tooltip,
    semanticKind,
    semanticLabel: SEMANTIC_LABELS[semanticKind],
    documentation,
    order,
  };
}

const Y = true;
const N = false;

/** The ten methods the interface knows, keyed by upper-case name. */
export const HTTP_METHODS: Readonly<Record<string, HttpMethodInfo>> = Object.freeze(
  Object.fromEntries(
    [
      method(10, "GET", [Y, Y, N, Y, Y, N, N], "read", "arrow-down", "#22c55e",
        "Retrieve a resource representation.",
        "Safe, idempotent retrieval. Prefer QUERY when a request body is needed.",
        "GET retrieves a representation of the target resource. It is safe and idempotent. Request bodies on GET are undefined by the HTTP specification and often ignored by intermediaries."),
      method(20, "QUERY", [Y, Y, Y, Y, Y, Y, Y], "read", "search", "#06b6d4",
        "Safe, idempotent query with a request body (RFC 10008).",
        "Safe request with request body.",
        "QUERY is an HTTP method defined in RFC 10008. It is intended for safe and idempotent queries while allowing a request body.\n\n" +
          "Use QUERY instead of POST when retrieving data that requires complex request payloads. Unlike GET, QUERY supports a body. Unlike POST, QUERY must never be treated as a mutation — the server promises no state change.\n\n" +
          "Note: HTTP QUERY is unrelated to GraphQL queries; GraphQL remains a body content type that typically uses POST (or QUERY when the server supports it)."),
      method(30, "POST", [N, N, Y, N, Y, Y, Y], "mutation", "plus", "#f59e0b",
        "Submit data for processing; may create or mutate state.",
        "Non-idempotent mutation. Prefer QUERY for read-only payloads.",
        "POST submits data to the target resource. It is neither safe nor idempotent and may create or modify server state. Prefer QUERY when the intent is only to retrieve data with a complex payload."),
      method(40, "PUT", [N, Y, Y, N, Y, Y, N], "mutation", "upload", "#3b82f6",
        "Replace the target resource.",
        "Idempotent full replacement of a resource.",
        "PUT replaces the state of the target resource with the request payload. It is idempotent but not safe."),
      method(50, "PATCH", [N, N, Y, N, Y, Y, N], "mutation", "pencil", "#a855f7",
        "Apply a partial modification to the target resource.",
        "Partial update; not necessarily idempotent.",
        "PATCH applies partial modifications to the target resource. Semantics depend on the media type of the patch document."),
      method(60, "DELETE", [N, Y, Y, N, N, N, N], "mutation", "trash", "#ef4444",
        "Remove the target resource.",
        "Idempotent deletion of a resource.",
        "DELETE removes the target resource. It is idempotent but not safe. A body is allowed but uncommon."),
      method(70, "HEAD", [Y, Y, N, Y, N, N, N], "read", "eye", "#ec4899",
        "Same as GET but returns headers only.",
        "Safe metadata retrieval without a response body.",
        "HEAD is identical to GET except the server must not send a response body. Useful for checking headers, existence, or content length."),
      method(80, "OPTIONS", [Y, Y, N, N, N, N, N], "meta", "settings", "#64748b",
        "Describe communication options for the target resource.",
        "Discover allowed methods and CORS preflight details.",
        "OPTIONS describes the communication options available for the target resource. Responses often include an Allow header listing supported methods."),
      method(90, "TRACE", [Y, Y, N, N, N, N, N], "meta", "route", "#94a3b8",
        "Echo the received request for diagnostics.",
        "Diagnostic loop-back; often disabled on production servers.",
        "TRACE performs a message loop-back test along the path to the target resource. Many servers disable TRACE for security reasons."),
      method(100, "CONNECT", [N, N, N, N, Y, N, N], "meta", "link", "#78716c",
        "Establish a tunnel to the server identified by the target.",
        "Used by proxies to establish a tunnel (e.g. HTTPS).",
        "CONNECT establishes a tunnel to the server identified by the target resource. It is primarily used by HTTP proxies."),
    ].map((info) => [info.name, Object.freeze(info)]),
  ),
);

/** The method names in picker order. */
export const httpMethods: readonly string[] = Object.freeze(
  Object.values(HTTP_METHODS)
    .sort((a, b) => a.order - b.order)
    .map((info) => info.name),
);

export function getMethodInfo(method: string): HttpMethodInfo | undefined {
  const key = method.toUpperCase();
  return Object.hasOwn(HTTP_METHODS, key) ? HTTP_METHODS[key] : undefined;
}

/** The style class of a method label: "method-get", …, or "method-" and the lower-case name of an unknown method. */
export function methodClassName(method: string): string {
  const info = getMethodInfo(method);
  return `method-${info ? info.cssClass : method.toLowerCase()}`;
}
