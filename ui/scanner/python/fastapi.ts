import type { EndpointAuth, EndpointParameter, RawRoute, ScanFs } from "../core";
import { collectModelClasses, extractPythonPathParameters, findModel, inferPythonAuthentication, modelRequestBody, pythonExampleText, sampleValue } from "./infer";
import type { ModelTable } from "./infer";
import { ConstantResolver } from "./constants";
import { handlerAuthentication } from "./guards";
import { PrefixResolver } from "./modules";
import { escapeRegExp, pythonFrameworkScanner, pythonRoute, readPythonProject } from "./project";
import { dedupeRoutes, definitionText, dottedName, isHttpMethodName, joinPythonRoutePath, keywordArgument, literalValue, nodeLine, stringLiteral, walkPythonAst } from "./pyast";
import type { PyNode } from "./pyast";

/** A function's text: from its first `def` up to the next top-level def, async def or class line, or the end. */
export function functionSourceText(source: string, name: string): string {
  const pattern = new RegExp(`(?:async\\s+)?def\\s+${escapeRegExp(name)}\\s*\\([\\s\\S]*?(?=\\n(?:async\\s+)?def |\\nclass |$)`);
  return pattern.exec(source)?.[0] ?? "";
}

const SECTION_HEADERS = /\n(?=(?:Args|Arguments|Parameters|Returns|Raises):)/;
const HEADER_START = /^(?:Args|Arguments|Parameters|Returns|Raises):/;

function googleDescription(text: string): string {
  const pieces = text.split(SECTION_HEADERS);
  for (let index = pieces.length - 1; index >= 0; index--) {
    if (!HEADER_START.test(pieces[index])) return pieces[index].trim();
  }
  return "";
}

export function docstringDescription(docstring: string | undefined): string | undefined {
  if (docstring === undefined || docstring === "") return undefined;
  const text = docstring.trim();
  if (/^(?:Args|Parameters):/m.test(text)) return googleDescription(text);
  if (/^Parameters\s*$/m.test(text) || text.split("\n").some((line) => /^-+$/.test(line.trim()))) return googleDescription(text.replace(/Parameters\s*-+/g, "Args:"));
  if (/:param\s/.test(text) || text.includes(":return:")) {
    return text
      .split("\n")
      .filter((line) => !/:param\s+(\w+):\s*(.+)/.test(line) && !/:returns?:\s*(.+)/.test(line) && !/:raises?\s+(\w+):/.test(line) && !line.startsWith(":"))
      .join("\n")
      .trim();
  }
  return text.split("\n\n")[0].trim();
}

interface RouteDecorator {
  receiver: string;
  method: string;
  call?: PyNode;
}

function routeDecorator(decorator: PyNode): RouteDecorator | undefined {
  let callee: string | undefined;
  let call: PyNode | undefined;
  if (decorator._type === "Call") {
    callee = dottedName(decorator.func as PyNode);
    call = decorator;
  } else if (decorator._type === "Attribute") {
    callee = dottedName(decorator);
  }
  if (callee === undefined) return undefined;
  const dot = callee.lastIndexOf(".");
  if (dot === -1) return undefined;
  const receiver = callee.slice(0, dot);
  const method = callee.slice(dot + 1);
  if (!isHttpMethodName(method) || receiver === "") return undefined;
  return { receiver, method, call };
}

const calleeEndsWith = (node: PyNode | null | undefined, ...words: string[]) => {
  if (node?._type !== "Call") return false;
  const name = dottedName(node.func as PyNode) ?? "";
  return words.some((word) => name.endsWith(word));
};

interface Parameters {
  queryParameters: EndpointParameter[];
  requestBody?: RawRoute["requestBody"];
  authentication?: EndpointAuth;
}

function readParameters(fn: PyNode, pathParameters: EndpointParameter[], models: ModelTable): Parameters {
  const args = fn.args as PyNode;
  const list = args.args as PyNode[];
  const defaults = args.defaults as PyNode[];
  const firstWithDefault = list.length - defaults.length;
  const defaultOf = (index: number) => (index >= firstWithDefault ? defaults[index - firstWithDefault] : undefined);
  const queryParameters: EndpointParameter[] = [];
  let modelBody: RawRoute["requestBody"];
  let upload = false;
  let authentication: EndpointAuth | undefined;

  list.forEach((parameter, index) => {
    const name = parameter.arg as string;
    const fallback = defaultOf(index);
    // Dependencies name their target; an authentication dependency decides the route's authentication.
    if (!authentication && calleeEndsWith(fallback, "Depends")) {
      const first = (fallback!.args as PyNode[])[0];
      const target = first?._type === "Name" ? (first.id as string) : dottedName(first);
      if (target !== undefined && /auth|token|user|oauth|current|security/i.test(target)) {
        authentication = { type: "bearer", scheme: "Bearer", middleware: [target], required: true };
      }
    }
    if (name === "self" || name === "cls" || !parameter.annotation) return;
    const type = dottedName(parameter.annotation as PyNode) ?? "any";
    if (pathParameters.some((path) => path.name === name)) return;
    if (calleeEndsWith(fallback, "Depends")) return;
    if (calleeEndsWith(fallback, "Query") || type.includes("Query")) {
      queryParameters.push({ name, type, required: fallback === undefined, in: "query", example: pythonExampleText(sampleValue(type)) });
      return;
    }
    const model = findModel(models, type);
    if (model) {
      modelBody = modelRequestBody(model);
      return;
    }
    const bodyParameter = calleeEndsWith(fallback, "Body", "Form", "File") || !["str", "int", "float", "bool"].includes(type);
    if (bodyParameter && (type.includes("UploadFile") || calleeEndsWith(fallback, "File"))) upload = true;
  });
  const requestBody = upload ? { contentType: "multipart/form-data", schema: { file: "" } } : modelBody;
  return { queryParameters, requestBody, authentication };
}

const noGuards = new Map<string, EndpointAuth>();

/** The authentication the `dependencies` of a route's routers and their mounts demand, nearest first. */
function routerAuthentication(calls: PyNode[]): EndpointAuth | undefined {
  for (const call of calls) {
    const dependencies = keywordArgument(call, "dependencies");
    if (dependencies?._type !== "List" && dependencies?._type !== "Tuple") continue;
    const targets = (dependencies.elts as PyNode[]).map((entry) => (entry._type === "Call" ? dottedName((entry.args as PyNode[])[0]) : undefined)).filter((name) => name !== undefined);
    const found = inferPythonAuthentication(targets.map((target) => `Depends(${target.slice(target.lastIndexOf(".") + 1)})`).join("\n"));
    if (found) return found;
  }
  return undefined;
}

export async function scanFastapiProject(fs: ScanFs, projectPath: string, onNotice?: (message: string) => void): Promise<RawRoute[]> {
  const scope = await readPythonProject(fs, projectPath, { unreadable: "fail", onNotice });
  const models = collectModelClasses(scope.files.map((file) => file.parsed));
  const constants = new ConstantResolver(scope);
  const prefixes = new PrefixResolver(scope, { mountPrefixReplacesOwn: false }, (file, node) => constants.text(file, node));
  const routes: RawRoute[] = [];
  scope.files.forEach((file, fileIndex) => {
    const source = file.parsed.source;
    walkPythonAst(file.parsed.ast, (node) => {
      if (node._type !== "FunctionDef" && node._type !== "AsyncFunctionDef") return;
      for (const decorator of node.decorator_list as PyNode[]) {
        const found = routeDecorator(decorator);
        if (!found) continue;
        const method = found.method.toUpperCase();
        const pathNode = found.call && (found.call.args as PyNode[])[0];
        const routePath = (pathNode && (stringLiteral(pathNode) ?? constants.text(fileIndex, pathNode))) ?? "";
        const path = joinPythonRoutePath(prefixes.prefixOf(fileIndex, found.receiver), routePath);
        const pathParameters = extractPythonPathParameters(path);
        const parameters = readParameters(node, pathParameters, models);
        const body = node.body as PyNode[];
        const first = body[0];
        const docstring = first?._type === "Expr" && (first.value as PyNode)._type === "Constant" && typeof (first.value as PyNode).value === "string" ? ((first.value as PyNode).value as string) : undefined;
        let description = docstringDescription(docstring);
        let summary = description === undefined ? undefined : description.split("\n")[0];
        let tags: string[] = [];
        let statusCode = method === "POST" ? 201 : 200;
        if (found.call) {
          const summaryText = stringLiteral(keywordArgument(found.call, "summary"));
          if (summaryText) summary = summaryText;
          const descriptionText = stringLiteral(keywordArgument(found.call, "description"));
          if (descriptionText) description = descriptionText;
          const tagList = literalValue(keywordArgument(found.call, "tags"));
          // Tags that are no text literals (enumeration members) are left out.
          if (Array.isArray(tagList)) tags = tagList.filter((tag): tag is string => typeof tag === "string");
          const status = literalValue(keywordArgument(found.call, "status_code"));
          if (typeof status === "number") statusCode = status;
        }
        const name = node.name as string;
        routes.push(
          pythonRoute({
            method,
            path,
            handler: name,
            summary,
            description,
            tags,
            folder: tags,
            sourceFile: file.entry.relativePath,
            lineNumber: nodeLine(node),
            pathParameters,
            queryParameters: parameters.queryParameters,
            requestBody: parameters.requestBody,
            authentication: parameters.authentication ?? handlerAuthentication([], definitionText(source, node), noGuards) ?? routerAuthentication(prefixes.chainCalls(fileIndex, found.receiver)),
            statusCode,
          }),
        );
      }
    });
  });
  return dedupeRoutes(routes);
}

export const fastapiScanner = pythonFrameworkScanner("fastapi", "FastAPI", ["fastapi"], scanFastapiProject);
