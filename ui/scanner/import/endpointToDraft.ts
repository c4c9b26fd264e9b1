import { newId, type BodyType, type FormDataField, type KeyValueEntry, type RequestAuth, type RequestDraft } from "../../foundation/model";
import type { EndpointAuth, EndpointRequestBody, ExampleValue, ScannedEndpoint } from "../core";

const asText = (example: ExampleValue | undefined) => (example === undefined ? "" : String(example));
const isRecord = (value: unknown): value is Record<string, unknown> => typeof value === "object" && value !== null && !Array.isArray(value);
const valueText = (value: unknown) => (value === undefined || value === null ? "" : typeof value === "string" ? value : typeof value === "object" ? JSON.stringify(value) : String(value));

/** The base URL with one trailing "/" dropped, then the path with a leading "/". */
export function joinBaseUrl(baseUrl: string, path: string): string {
  if (baseUrl === "") return path;
  const base = baseUrl.endsWith("/") ? baseUrl.slice(0, -1) : baseUrl;
  return `${base}${path.startsWith("/") ? path : `/${path}`}`;
}

// The generated authentication names variables the user fills in later.
function authFor(authentication: EndpointAuth | undefined): RequestAuth {
  if (!authentication?.required) return { type: "none" };
  switch (authentication.type) {
    case "basic":
      return { type: "basic", basic: { username: "", password: "" } };
    case "apikey":
      return { type: "apikey", apikey: { key: "X-API-Key", value: "{{api_key}}", addTo: "header" } };
    default:
      return { type: "bearer", bearer: { token: "{{token}}" } };
  }
}

const textFields = (entries: Record<string, unknown>): FormDataField[] =>
  Object.entries(entries).map(([key, value]) => ({ id: newId(), key, type: "text", value: valueText(value), enabled: true }));

function bodyFor(requestBody: EndpointRequestBody | undefined): { bodyType: BodyType; body: string; formDataFields: FormDataField[] } {
  if (!requestBody) return { bodyType: "none", body: "", formDataFields: [] };
  const { contentType, schema, example } = requestBody;
  const fields = schema ? Object.entries(schema) : [];
  if (contentType.includes("multipart")) {
    if (fields.length > 0) return { bodyType: "form-data", body: "", formDataFields: textFields(schema!) };
    if (example) {
      let parsed: unknown;
      try {
        parsed = JSON.parse(example);
      } catch {
        return { bodyType: "form-data", body: example, formDataFields: [] };
      }
      return { bodyType: "form-data", body: "", formDataFields: isRecord(parsed) ? textFields(parsed) : [] };
    }
    return { bodyType: "form-data", body: "", formDataFields: [] };
  }
  if (contentType.includes("x-www-form-urlencoded")) {
    const body = example
      ? example
      : fields.map(([name, value]) => `${encodeURIComponent(name)}=${encodeURIComponent(valueText(value))}`).join("&");
    return { bodyType: "x-www-form-urlencoded", body, formDataFields: [] };
  }
  return { bodyType: "json", body: example !== undefined ? example : JSON.stringify(schema ?? {}, null, 2), formDataFields: [] };
}

/** A ready-to-send request for one endpoint. */
export function endpointToDraft(endpoint: ScannedEndpoint, baseUrl: string): RequestDraft {
  const headers: KeyValueEntry[] = endpoint.headers.map((header, index) => ({ id: `h-${index}`, key: header.name, value: asText(header.example), enabled: true }));
  const contentType = endpoint.requestBody?.contentType;
  if (contentType && !headers.some((header) => header.key.toLowerCase() === "content-type")) {
    headers.push({ id: "content-type", key: "Content-Type", value: contentType, enabled: true });
  }
  const params: KeyValueEntry[] = endpoint.queryParameters.map((parameter, index) => ({
    id: `q-${index}`,
    key: parameter.name,
    value: asText(parameter.example),
    enabled: true,
  }));
  return {
    id: newId(),
    name: endpoint.name,
    method: endpoint.method,
    url: joinBaseUrl(baseUrl, endpoint.path),
    params,
    headers,
    ...bodyFor(endpoint.requestBody),
    auth: authFor(endpoint.authentication),
    scripts: { preRequest: "", postResponse: "", tests: "" },
  };
}
