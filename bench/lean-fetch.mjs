// A fetch for the page's test transport when its modules run in Node. Node's
// own fetch, and even node:http with a keep-alive agent, cost many times the
// CPU of the page's own work per call (its streams, events and header
// objects), which at a hundred calls in flight makes the client, not the page
// or the host, the limit; the browser's fetch does that work in another
// process. This one writes each request in one piece on a kept-alive socket
// and reads back the head and a Content-Length body (or a body that ends with
// the connection). Only what the transport reads is given: ok, status,
// headers.get(), json(), text() and blob().
import net from "node:net";

const HEAD_END = Buffer.from("\r\n\r\n");

export function leanFetch({ maxSockets = 128 } = {}) {
  const pools = new Map();
  const poolOf = (origin) => {
    let pool = pools.get(origin);
    if (!pool) {
      const address = new URL(origin);
      pool = { host: address.hostname, port: Number(address.port || 80), authority: address.host, idle: [], open: 0, waiting: [] };
      pools.set(origin, pool);
    }
    return pool;
  };
  const targets = new Map();
  const targetOf = (input) => {
    let target = targets.get(input);
    if (!target) {
      const address = new URL(input);
      target = { pool: poolOf(address.origin), path: `${address.pathname}${address.search}` };
      targets.set(input, target);
    }
    return target;
  };

  const release = (pool, socket) => {
    const next = pool.waiting.shift();
    if (next) next(socket);
    else pool.idle.push(socket);
  };
  const drop = (pool, socket) => {
    socket.destroy();
    const at = pool.idle.indexOf(socket);
    if (at >= 0) pool.idle.splice(at, 1);
    if (socket.counted) {
      socket.counted = false;
      pool.open -= 1;
      // A caller waiting for a socket gets a new one in place of this.
      const next = pool.waiting.shift();
      if (next) next(connect(pool));
    }
  };
  // Reads land in one buffer of the client's own and are copied out, skipping the stream's per-chunk work.
  const readInto = Buffer.allocUnsafe(64 * 1024);
  const connect = (pool) => {
    const socket = net.connect({
      host: pool.host,
      port: pool.port,
      noDelay: true,
      onread: { buffer: readInto, callback: (length, buffer) => socket.exchange?.data(Buffer.from(buffer.subarray(0, length))) },
    });
    socket.counted = true;
    pool.open += 1;
    socket.exchange = null;
    socket.on("end", () => {
      const exchange = socket.exchange;
      drop(pool, socket);
      exchange?.end();
    });
    socket.on("error", (error) => {
      const exchange = socket.exchange;
      drop(pool, socket);
      exchange?.fail(error);
    });
    socket.on("close", () => {
      const exchange = socket.exchange;
      drop(pool, socket);
      exchange?.fail(new Error("the connection closed before the answer ended"));
    });
    return socket;
  };
  const acquire = (pool) => {
    const idle = pool.idle.pop();
    if (idle) return idle;
    if (pool.open < maxSockets) return connect(pool);
    return new Promise((resolve) => pool.waiting.push(resolve));
  };

  return async (input, init = {}) => {
    const { pool, path } = targetOf(String(input));
    const given = init.body ?? "";
    const body = typeof given === "string" ? given : Buffer.from(await given.arrayBuffer());
    let head = `${init.method ?? "GET"} ${path} HTTP/1.1\r\nHost: ${pool.authority}\r\nConnection: keep-alive\r\nContent-Length: ${Buffer.byteLength(body)}\r\n`;
    for (const [name, value] of Object.entries(init.headers ?? {})) head += `${name}: ${value}\r\n`;
    head += "\r\n";
    const acquired = acquire(pool);
    const socket = acquired instanceof Promise ? await acquired : acquired;
    return new Promise((resolve, reject) => {
      let received = null;
      let status = 0;
      let headers = null;
      let bodyStart = -1;
      let length = -1;
      let closes = false;
      const finish = (bytes) => {
        socket.exchange = null;
        if (closes) drop(pool, socket);
        else release(pool, socket);
        const text = bytes.toString("utf8");
        resolve({
          ok: status >= 200 && status < 300,
          status,
          headers: { get: (name) => headers.get(name.toLowerCase()) ?? null },
          json: async () => JSON.parse(text),
          text: async () => text,
          blob: async () => new Blob([bytes]),
        });
      };
      socket.exchange = {
        data(chunk) {
          received = received === null ? chunk : Buffer.concat([received, chunk]);
          if (bodyStart < 0) {
            const at = received.indexOf(HEAD_END);
            if (at < 0) return;
            const lines = received.latin1Slice(0, at).split("\r\n");
            status = Number(lines[0].split(" ")[1]);
            headers = new Map();
            for (let i = 1; i < lines.length; i += 1) {
              const colon = lines[i].indexOf(":");
              if (colon > 0) headers.set(lines[i].slice(0, colon).trim().toLowerCase(), lines[i].slice(colon + 1).trim());
            }
            bodyStart = at + HEAD_END.length;
            const declared = headers.get("content-length");
            length = declared === undefined ? -1 : Number(declared);
            closes = length < 0 || (headers.get("connection") ?? "").toLowerCase() === "close";
          }
          if (length >= 0 && received.length - bodyStart >= length) finish(received.subarray(bodyStart, bodyStart + length));
        },
        end() {
          // Without a length the body is whatever came before the connection closed.
          if (bodyStart >= 0 && length < 0) finish(received.subarray(bodyStart));
          else this.fail(new Error("the connection closed before the answer ended"));
        },
        fail(error) {
          socket.exchange = null;
          reject(error);
        },
      };
      // One write, so a request is one segment.
      if (typeof body === "string") socket.write(head + body);
      else socket.write(Buffer.concat([Buffer.from(head, "latin1"), body]));
    });
  };
}
