// Times substituteRequestVariables on a request holding 200 {{name}}
// references and compares it with a bare String.prototype.replace over the
// same field texts. Run: node bench/resolution-substitution.mjs [iterations]
import { performance } from "node:perf_hooks";
import { fileURLToPath } from "node:url";
import { runnerImport } from "vite";

const root = fileURLToPath(new URL("..", import.meta.url));
const { module: variables } = await runnerImport(`${root}ui/requests/variables/index.ts`, {
  root,
  configFile: false,
  logLevel: "error",
});
const { substituteRequestVariables } = variables;

const iterations = Number(process.argv[2] ?? 5000);
const GOAL_MS = 2;

// 200 references: 10 in the URL, 40 in parameters, 50 in headers, 100 in the body.
const map = {};
for (let index = 0; index < 200; index += 1) map[`var${index}`] = `value-${index}-${"x".repeat(index % 17)}`;
let next = 0;
// Some references carry spaces or a line break inside their braces, as typed ones do.
const ref = (lineBreaks = true) => `{{${next % 3 === 0 ? " " : ""}var${next++}${lineBreaks && next % 5 === 0 ? "\n" : ""}}}`;

const url = `https://${ref()}.example.test/${Array.from({ length: 9 }, () => ref()).join("/")}`;
const params = Array.from({ length: 40 }, (_, index) => ({ id: `p${index}`, key: `param${index}`, value: ref(), enabled: index % 7 !== 0 }));
const headers = Array.from({ length: 50 }, (_, index) => ({ id: `h${index}`, key: `X-Header-${index}`, value: `Bearer ${ref()}`, enabled: true }));
const body = JSON.stringify(Object.fromEntries(Array.from({ length: 100 }, (_, index) => [`field${index}`, `prefix ${ref(false)} suffix`])), null, 2);
if (next !== 200) throw new Error(`built ${next} references, not 200`);

const request = {
  id: "bench",
  name: "Bench",
  method: "POST",
  url,
  params,
  headers,
  bodyType: "json",
  body,
  formDataFields: [],
  auth: { type: "bearer", bearer: { token: "{{var0}}" } },
  scripts: { preRequest: "", postResponse: "", tests: "" },
};

// The baseline does the same replacements with nothing around them.
const REFERENCE = /\{\{([^{}]+)\}\}/g;
const texts = [url, ...params.flatMap((row) => [row.key, row.value]), ...headers.flatMap((row) => [row.key, row.value]), body, "{{var0}}"];
const lookup = (reference, inner) => {
  const name = inner.trim();
  return Object.hasOwn(map, name) ? map[name] : reference;
};
const baseline = () => texts.map((text) => text.replace(REFERENCE, lookup));

// Both must produce the same texts, or the comparison means nothing.
const substituted = substituteRequestVariables(request, map);
const expected = baseline();
const produced = [
  substituted.url,
  ...substituted.params.flatMap((row) => [row.key, row.value]),
  ...substituted.headers.flatMap((row) => [row.key, row.value]),
  substituted.body,
  substituted.auth.bearer.token,
];
if (JSON.stringify(produced) !== JSON.stringify(expected)) throw new Error("substitution and baseline disagree");
const leftOver = produced.find((text) => text.includes("{{"));
if (leftOver !== undefined) throw new Error(`a reference was left unresolved: ${leftOver.slice(0, 200)}`);

function measure(run) {
  for (let index = 0; index < 500; index += 1) run();
  const times = new Float64Array(iterations);
  let sink = 0;
  for (let index = 0; index < iterations; index += 1) {
    const start = performance.now();
    const result = run();
    times[index] = performance.now() - start;
    sink += result ? 1 : 0;
  }
  if (sink !== iterations) throw new Error("unexpected result");
  times.sort();
  return { median: times[Math.floor(iterations / 2)], p95: times[Math.floor(iterations * 0.95)], max: times[iterations - 1] };
}

const ours = measure(() => substituteRequestVariables(request, map));
const plain = measure(baseline);
const format = (ms) => `${(ms * 1000).toFixed(1).padStart(8)} µs`;

console.log(`substitution of one request with 200 references, ${iterations} runs (node ${process.version})`);
console.log(`                             median       p95       max`);
console.log(`substituteRequestVariables ${format(ours.median)} ${format(ours.p95)} ${format(ours.max)}`);
console.log(`String.prototype.replace   ${format(plain.median)} ${format(plain.p95)} ${format(plain.max)}`);
console.log(`ratio (median)             ${(ours.median / plain.median).toFixed(2)}`);
console.log(`goal < ${GOAL_MS} ms per request: ${ours.p95 < GOAL_MS ? "met" : "NOT met"} (p95 ${(ours.p95).toFixed(3)} ms)`);
