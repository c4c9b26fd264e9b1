// The baseline: fetch the files in batches of 512, as the scan reads them,
// and parse each once with bare @babel/parser, with the options the scanner
// gives the parser.
import { parse } from "@babel/parser";

self.onmessage = async (event: MessageEvent<string[]>) => {
  let parsed = 0;
  let parseMs = 0;
  const texts: string[] = [];
  const fetched = performance.now();
  for (let start = 0; start < event.data.length; start += 512) {
    const paths = event.data.slice(start, start + 512);
    const request = { method: "POST", headers: { "content-type": "application/json" }, body: JSON.stringify({ paths }) };
    const answer = (await (await fetch("/fs/readFiles", request)).json()) as { value: Array<{ text?: string }> };
    for (const read of answer.value) texts.push(read.text ?? "");
  }
  const fetchMs = performance.now() - fetched;
  for (const [index, text] of texts.entries()) {
    const path = event.data[index];
    const parsing = performance.now();
    try {
      parse(text, {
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
