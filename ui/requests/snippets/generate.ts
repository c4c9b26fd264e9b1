import type { RequestDraft } from "../../foundation/model";
import type { VariableMap } from "../variables";
import { goSnippet, httpClientCsharpSnippet, okhttpSnippet, reqwestSnippet } from "./compiled";
import { axiosSnippet, fetchSnippet, jquerySnippet, nodeHttpSnippet, xhrSnippet } from "./javascript";
import { httpClientSnippet, requestsSnippet } from "./python";
import { phpCurlSnippet, rubyNetHttpSnippet } from "./scripting";
import { curlSnippet, httpieSnippet, wgetSnippet } from "./shell";
import { prepareSnippetRequest, type SnippetRequest } from "./snippetRequest";

export type SnippetGenerator = (request: SnippetRequest) => string;

/** Language id, then client id, to its generator: the eighteen pairs of the language table. */
export const CODEGEN_GENERATORS: Readonly<Record<string, Readonly<Record<string, SnippetGenerator>>>> = {
  shell: { curl: curlSnippet, httpie: httpieSnippet, wget: wgetSnippet },
  javascript: { fetch: fetchSnippet, axios: axiosSnippet, xhr: xhrSnippet, jquery: jquerySnippet },
  nodejs: { fetch: fetchSnippet, axios: axiosSnippet, "native-http": nodeHttpSnippet },
  python: { requests: requestsSnippet, "http-client": httpClientSnippet },
  go: { "net-http": goSnippet },
  java: { okhttp: okhttpSnippet },
  csharp: { httpclient: httpClientCsharpSnippet },
  php: { curl: phpCurlSnippet },
  ruby: { "net-http": rubyNetHttpSnippet },
  rust: { reqwest: reqwestSnippet },
};

export interface CodegenChoice {
  languageId: string;
  clientId: string;
  interpolateVariables: boolean;
}

function findGenerator(languageId: string, clientId: string): SnippetGenerator {
  const clients = Object.hasOwn(CODEGEN_GENERATORS, languageId) ? CODEGEN_GENERATORS[languageId] : undefined;
  return clients && Object.hasOwn(clients, clientId) ? clients[clientId] : curlSnippet;
}

/** The draft as code for the chosen language and client; an unknown choice gives the cURL command. */
export function generateCodeSnippet(draft: RequestDraft, variables: VariableMap, choice: CodegenChoice): string {
  return findGenerator(choice.languageId, choice.clientId)(prepareSnippetRequest(draft, variables, choice.interpolateVariables));
}
