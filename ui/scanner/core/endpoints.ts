import type { RawRoute, ScannedEndpoint } from "./types";

export function makeEndpointId(method: string, path: string, sourceFile: string): string {
  return `${method}:${path}:${sourceFile}`;
}

/** Keeps the first endpoint (or route) of each method and path, compared exactly, in place. */
export function dedupeEndpoints<T extends Pick<ScannedEndpoint, "method" | "path">>(endpoints: T[]): T[] {
  const seen = new Set<string>();
  return endpoints.filter((endpoint) => {
    const key = `${endpoint.method}:${endpoint.path}`;
    if (seen.has(key)) return false;
    seen.add(key);
    return true;
  });
}

export function rawRoutesToEndpoints(routes: RawRoute[], framework: string): ScannedEndpoint[] {
  return routes.map((route) => ({
    id: makeEndpointId(route.method, route.path, route.sourceFile),
    name: route.summary ?? route.handler ?? `${route.method} ${route.path}`,
    method: route.method,
    path: route.path,
    description: route.description,
    tags: [framework, ...route.tags],
    folder: route.folder.length > 0 ? route.folder : route.tags.length > 0 ? route.tags : ["General"],
    headers: [],
    authentication: route.authentication,
    queryParameters: route.queryParameters,
    pathParameters: route.pathParameters,
    requestBody: route.requestBody,
    responses: route.responses.length > 0 ? route.responses : [{ statusCode: 200 }],
    middleware: route.middleware,
    sourceFile: route.sourceFile,
    handler: route.handler,
    lineNumber: route.lineNumber,
    framework,
    warnings: route.warnings,
  }));
}
