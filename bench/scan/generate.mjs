// Writes a TypeScript back end of 2,000 source files declaring 500 routes:
// 50 modules, each a routes file with 10 routes mounted by src/app.ts, a
// controller whose handlers read the request body and a zod schema file,
// beside 1,850 files of ordinary code (services, models, helpers, views).
import { mkdirSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";

export const MODULES = 50;
export const ROUTES_PER_MODULE = 10;
export const FILES = 2000;

function write(root, path, text) {
  mkdirSync(dirname(join(root, path)), { recursive: true });
  writeFileSync(join(root, path), text);
}

const routesFile = (name) => `import { Router } from "express";
import { authenticate } from "../../middleware/auth";
import { validate } from "../../middleware/validate";
import * as controller from "./${name}.controller";
import { create${name}Schema, update${name}Schema } from "./${name}.schema";

const router = Router();

router.get("/", controller.list);
router.get("/:id", authenticate, controller.show);
router.post("/", authenticate, validate(create${name}Schema), controller.create);
router.put("/:id", authenticate, validate(update${name}Schema), controller.update);
router.patch("/:id", authenticate, controller.patch);
router.delete("/:id", authenticate, controller.remove);
router.get("/:id/history", controller.history);
router.post("/:id/archive", authenticate, controller.archive);
router.get("/search/all", controller.search);
router.post("/import", authenticate, controller.importMany);

export default router;
`;

const controllerFile = (name) => `import type { Request, Response } from "express";
import { ${name}Service } from "../../services/${name}.service";

const service = new ${name}Service();

export async function list(req: Request, res: Response) {
  res.json(await service.list(Number(req.query.page ?? 1)));
}

export async function show(req: Request, res: Response) {
  res.json(await service.find(req.params.id));
}

export async function create(req: Request, res: Response) {
  const { title, description, ownerId, ...extra } = req.body;
  res.status(201).json(await service.create({ title, description, ownerId, extra }));
}

export async function update(req: Request, res: Response) {
  res.json(await service.update(req.params.id, req.body));
}

export const patch = async (req: Request, res: Response) => {
  const status = req.body.status;
  res.json(await service.update(req.params.id, { status }));
};

export async function remove(req: Request, res: Response) {
  await service.remove(req.params.id);
  res.status(204).end();
}

export async function history(req: Request, res: Response) {
  res.json(await service.history(req.params.id));
}

export async function archive(req: Request, res: Response) {
  const reason = req.body.reason;
  res.json(await service.archive(req.params.id, reason));
}

export async function search(req: Request, res: Response) {
  res.json(await service.search(String(req.query.q ?? "")));
}

export async function importMany(req: Request, res: Response) {
  const { items } = req.body;
  res.json(await service.importMany(items));
}
`;

const schemaFile = (name) => `import { z } from "zod";

export const create${name}Schema = z.object({
  title: z.string(),
  description: z.string().optional(),
  ownerEmail: z.string().email(),
  priority: z.number().int(),
  tags: z.array(z.string()),
  published: z.boolean(),
});

export const update${name}Schema = z.object({
  title: z.string(),
  priority: z.number(),
});
`;

const serviceFile = (name) => `export interface ${name}Record {
  id: string;
  title: string;
  description?: string;
  status: "open" | "closed";
  createdAt: Date;
}

export class ${name}Service {
  private readonly records = new Map<string, ${name}Record>();

  async list(page: number): Promise<${name}Record[]> {
    return [...this.records.values()].slice((page - 1) * 20, page * 20);
  }

  async find(id: string): Promise<${name}Record | undefined> {
    return this.records.get(id);
  }

  async create(fields: Partial<${name}Record> & { extra?: unknown }): Promise<${name}Record> {
    const record: ${name}Record = { id: crypto.randomUUID(), title: fields.title ?? "", status: "open", createdAt: new Date() };
    this.records.set(record.id, record);
    return record;
  }

  async update(id: string, fields: Partial<${name}Record>): Promise<${name}Record | undefined> {
    const record = this.records.get(id);
    if (record) Object.assign(record, fields);
    return record;
  }

  async remove(id: string): Promise<void> {
    this.records.delete(id);
  }

  async history(id: string) {
    return [{ id, at: new Date() }];
  }

  async archive(id: string, reason: string) {
    return this.update(id, { status: "closed", description: reason });
  }

  async search(query: string) {
    return [...this.records.values()].filter((record) => record.title.includes(query));
  }

  async importMany(items: Partial<${name}Record>[]) {
    return Promise.all(items.map((item) => this.create(item)));
  }
}
`;

// Ordinary code of the kinds a back end holds, none of which declares a route.
const FILLERS = [
  (index) => `export interface Options${index} {
  retries: number;
  timeoutMs: number;
  label?: string;
}

export function withDefaults${index}(options: Partial<Options${index}> = {}): Options${index} {
  return { retries: 3, timeoutMs: 5000, ...options };
}

export async function retry${index}<T>(task: () => Promise<T>, options: Options${index}): Promise<T> {
  let lastError: unknown;
  for (let attempt = 0; attempt < options.retries; attempt++) {
    try {
      return await task();
    } catch (error) {
      lastError = error;
      await new Promise((resolve) => setTimeout(resolve, 2 ** attempt * 10));
    }
  }
  throw lastError;
}
`,
  (index) => `import { EventEmitter } from "node:events";

type Entry = { key: string; value: unknown; expires: number };

export class Cache${index} extends EventEmitter {
  private readonly entries = new Map<string, Entry>();

  constructor(private readonly ttlMs = 60_000) {
    super();
  }

  read(key: string): unknown {
    const entry = this.entries.get(key);
    if (!entry || entry.expires < Date.now()) return undefined;
    return entry.value;
  }

  write(key: string, value: unknown): void {
    this.entries.set(key, { key, value, expires: Date.now() + this.ttlMs });
    this.emit("write", key);
  }

  sweep(): number {
    let removed = 0;
    for (const [key, entry] of this.entries) {
      if (entry.expires < Date.now()) {
        this.entries.delete(key);
        removed++;
      }
    }
    return removed;
  }
}
`,
  (index) => `import * as React from "react";

export interface Row${index} {
  id: string;
  name: string;
  total: number;
}

export function Table${index}({ rows, onSelect }: { rows: Row${index}[]; onSelect(id: string): void }) {
  const sorted = React.useMemo(() => [...rows].sort((a, b) => a.total - b.total), [rows]);
  return (
    <table className="table">
      <tbody>
        {sorted.map((row) => (
          <tr key={row.id} onClick={() => onSelect(row.id)}>
            <td>{row.name}</td>
            <td>{row.total.toFixed(2)}</td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}
`,
  (index) => `const UNITS = ["B", "KB", "MB", "GB"] as const;

export function formatBytes${index}(bytes: number): string {
  let value = bytes;
  let unit = 0;
  while (value >= 1024 && unit < UNITS.length - 1) {
    value /= 1024;
    unit++;
  }
  return \`\${value.toFixed(unit === 0 ? 0 : 1)} \${UNITS[unit]}\`;
}

export function parseDuration${index}(text: string): number {
  const match = /^(\\d+)(ms|s|m)$/.exec(text.trim());
  if (!match) return Number.NaN;
  const amount = Number(match[1]);
  return match[2] === "ms" ? amount : match[2] === "s" ? amount * 1000 : amount * 60_000;
}

export const clamp${index} = (value: number, low: number, high: number) => Math.min(high, Math.max(low, value));
`,
];

export function generateProject(root) {
  const names = Array.from({ length: MODULES }, (_, index) => `Item${index}`);
  write(root, "package.json", JSON.stringify({ name: "bench-backend", dependencies: { express: "^4.18.0", zod: "^3.22.0" } }, null, 2));
  write(
    root,
    "src/app.ts",
    `import express from "express";\n${names.map((name) => `import ${name.toLowerCase()}Routes from "./modules/${name}/${name}.routes";`).join("\n")}\n\nconst app = express();\napp.use(express.json());\n${names
      .map((name) => `app.use("/api/${name.toLowerCase()}", ${name.toLowerCase()}Routes);`)
      .join("\n")}\n\nexport default app;\n`,
  );
  write(root, "src/middleware/auth.ts", "export function authenticate(req, res, next) { if (!req.headers.authorization) return res.status(401).end(); next(); }\n");
  write(root, "src/middleware/validate.ts", "export const validate = (schema) => (req, res, next) => { schema.parse(req.body); next(); };\n");
  let files = 4;
  for (const name of names) {
    write(root, `src/modules/${name}/${name}.routes.ts`, routesFile(name));
    write(root, `src/modules/${name}/${name}.controller.ts`, controllerFile(name));
    write(root, `src/modules/${name}/${name}.schema.ts`, schemaFile(name));
    write(root, `src/services/${name}.service.ts`, serviceFile(name));
    files += 4;
  }
  const folders = ["lib", "lib/util", "models", "views", "jobs", "config", "lib/io", "adapters"];
  for (let index = 0; files < FILES; index++, files++) {
    const kind = index % FILLERS.length;
    const extension = kind === 2 ? "tsx" : "ts";
    write(root, `src/${folders[index % folders.length]}/part${Math.floor(index / 100)}/file${index}.${extension}`, FILLERS[kind](index));
  }
  return { files, routes: MODULES * ROUTES_PER_MODULE };
}
