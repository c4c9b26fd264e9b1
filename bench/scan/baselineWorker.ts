// The baseline: fetch each file and parse it once with bare @babel/parser,
// one after another, with the options the scanner gives the parser.
import { parse } from "@babel/parser";

self.onmessage = async (event: MessageEvent<string[]>) => {
  let parsed = 0;
  let fetchMs = 0;
  let parseMs = 0;
  for (const path of event.data) {
    const fetched = performance.now();
    const answer = (await (await fetch(`/fs/readFile?path=${encodeURIComponent(path)}`)).json()) as { value: string };
    const parsing = performance.now();
    fetchMs += parsing - fetched;
    try {
      parse(answer.value, {
        sourceType: "module",
        sourceFilename: path,
        allowImportExportEverywhere: true,
        allowReturnOutsideFunction: true,
        errorRecovery: true,
        plugins: ["typescript", "jsx", "decorators-legacy"],
      });
      parsed++;
    } catch {
      // A file the parser gives up on counts as not parsed.
    }
    parseMs += performance.now() - parsing;
  }
  self.postMessage({ parsed, fetchMs, parseMs });
};
