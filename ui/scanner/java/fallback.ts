// Routes read by patterns alone, for a file whose classes the reader could
// not take apart (a controller interface, a declaration it does not know).
import type { RawRoute } from "../core";
import { findMethodHeads } from "./declarations";
import { blankJavaComments } from "./reader";
import { MAPPING_METHODS, controllerFolder, humanizeHandlerName, joinSpringPath, pathParametersFromPath, stripPathVariableRegex } from "./routes";

const HANDLER_WINDOW = 400;

function quotedTexts(text: string): string[] {
  return [...text.matchAll(/["']([^"']+)["']/g)].map((match) => match[1]);
}

/** The inside of `path = {…}` or `value = {…}`, as `(?:path|value)\s*=\s*\{([^}]+)\}` finds it. */
function namedList(text: string): string | undefined {
  const heads = /(?:path|value)\s*=\s*\{/g;
  for (let head = heads.exec(text); head; head = heads.exec(text)) {
    const open = head.index + head[0].length;
    const close = text.indexOf("}", open);
    if (close === -1) return undefined;
    if (close > open) return text.slice(open, close);
    heads.lastIndex = head.index + 1;
  }
  return undefined;
}

export function fallbackPaths(argumentText: string): string[] {
  const text = argumentText.trim();
  if (text === "") return [""];
  const list = namedList(text);
  if (list !== undefined) return quotedTexts(list);
  const single = /(?:path|value)\s*=\s*["']([^"']+)["']/.exec(text);
  if (single) return [single[1]];
  const whole = /^["']([^"']+)["']$/.exec(text);
  if (whole) return [whole[1]];
  if (text.startsWith("{") && text.endsWith("}")) return quotedTexts(text);
  return [""];
}

function fallbackMethods(kind: string, argumentText: string): string[] {
  const fixed = MAPPING_METHODS.get(kind);
  if (fixed) return [fixed];
  const named = [...argumentText.matchAll(/RequestMethod\.(\w+)/g)].map((match) => match[1].toUpperCase());
  return named.length > 0 ? named : ["GET"];
}

export function fallbackSpringRoutes(source: string, sourceFile: string): RawRoute[] {
  if (!source.includes("@RestController") && !source.includes("@Controller")) return [];
  const text = blankJavaComments(source);
  const base = /@RequestMapping\s*\(\s*(?:value\s*=\s*|path\s*=\s*)?["']([^"']+)["']/.exec(text);
  const basePath = base?.[1] ?? "";
  const className = /(?:public\s+)?(?:final\s+)?class\s+(\w+)/.exec(text)?.[1] ?? "Controller";
  const folder = controllerFolder(className);
  const routes: RawRoute[] = [];
  const seen = new Set<string>();
  for (const mapping of text.matchAll(/@(GetMapping|PostMapping|PutMapping|PatchMapping|DeleteMapping|RequestMapping)\s*(?:\(([^)]*)\))?/g)) {
    const after = mapping.index + mapping[0].length;
    const window = text.slice(after, after + HANDLER_WINDOW);
    const handler = findMethodHeads(window)[0];
    if (!handler) continue;
    // The type's own mapping, which its class or interface declaration follows, only gives the base path.
    if (base && mapping.index === base.index && /(?:class|interface)\s+\w/.test(window.slice(0, handler.start))) continue;
    const argumentText = mapping[2] ?? "";
    for (const mappingPath of fallbackPaths(argumentText)) {
      const stripped = stripPathVariableRegex(joinSpringPath([basePath, mappingPath]));
      for (const method of fallbackMethods(mapping[1], argumentText)) {
        const key = `${method}:${stripped.path}:${handler.name}`;
        if (seen.has(key)) continue;
        seen.add(key);
        routes.push({
          method,
          path: stripped.path,
          handler: handler.name,
          summary: humanizeHandlerName(handler.name),
          description: `Spring Boot ${className}.${handler.name}`,
          tags: [],
          folder,
          sourceFile,
          controller: className,
          pathParameters: pathParametersFromPath(stripped.path),
          queryParameters: [],
          headers: [],
          middleware: [],
          responses: [{ statusCode: method === "POST" ? 201 : 200 }],
          warnings: stripped.warnings,
        });
      }
    }
  }
  return routes;
}
