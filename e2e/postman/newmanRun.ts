// newman, the reference runner of the format, running a collection against
// the loopback server: its agents open every connection to that server,
// whatever address a request or a script names.
import { Agent as HttpAgent } from "node:http";
import { Agent as HttpsAgent } from "node:https";
import { connect } from "node:net";
import { connect as connectTls } from "node:tls";
import newman from "newman";

export interface NewmanTest {
  request: string;
  name: string;
  passed: boolean;
}

interface Execution {
  item: { name: string };
  assertions?: Array<{ assertion: string; skipped?: boolean; error?: unknown }>;
}

export async function runNewman(collection: object, port: number): Promise<NewmanTest[]> {
  class LoopbackHttp extends HttpAgent {
    override createConnection() {
      return connect({ host: "127.0.0.1", port });
    }
  }
  class LoopbackHttps extends HttpsAgent {
    override createConnection() {
      return connectTls({ host: "127.0.0.1", port, rejectUnauthorized: false });
    }
  }
  const summary = await new Promise<{ run: { executions: Execution[] } }>((resolve, reject) =>
    newman.run(
      {
        collection,
        reporters: [],
        timeoutRequest: 10_000,
        timeoutScript: 10_000,
        requestAgents: { http: new LoopbackHttp({ keepAlive: false }), https: new LoopbackHttps({ keepAlive: false }) },
      } as never,
      (error: unknown, result: never) => (error ? reject(error) : resolve(result)),
    ),
  );
  return summary.run.executions.flatMap((execution) =>
    (execution.assertions ?? []).filter((assertion) => !assertion.skipped).map((assertion) => ({ request: execution.item.name, name: assertion.assertion, passed: !assertion.error })),
  );
}
