// A fetch for the page's test transport when its modules run in Node. Node's
// own fetch costs several times the CPU of a plain keep-alive request per call,
// which at a hundred calls in flight makes it, not the page or the host, the
// limit; the browser's fetch has no such cost. Only what the transport reads
// is given: ok, status, headers.get(), json() and text().
import http from "node:http";

export function leanFetch({ maxSockets = 128 } = {}) {
  const agent = new http.Agent({ keepAlive: true, maxSockets });
  return (input, init = {}) =>
    new Promise((resolve, reject) => {
      const body = init.body ?? "";
      const request = http.request(String(input), {
        method: init.method ?? "GET",
        agent,
        headers: { ...init.headers, "Content-Length": Buffer.byteLength(body) },
      });
      request.on("response", (response) => {
        const chunks = [];
        response.on("data", (chunk) => chunks.push(chunk));
        response.on("end", () => {
          const text = Buffer.concat(chunks).toString("utf8");
          const status = response.statusCode ?? 0;
          const headers = { get: (name) => response.headers[name.toLowerCase()] ?? null };
          resolve({ ok: status >= 200 && status < 300, status, headers, json: async () => JSON.parse(text), text: async () => text });
        });
        response.on("error", reject);
      });
      request.on("error", reject);
      request.end(body);
    });
}
