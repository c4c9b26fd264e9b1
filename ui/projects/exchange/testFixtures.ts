/// <reference types="node" />
// Test-only: the fixture files beside this folder's tests, read from the repository.
import { readFileSync } from "node:fs";
import { join } from "node:path";

const FOLDER = join(process.cwd(), "ui/projects/exchange/fixtures");

export function readFixture(name: string): string {
  return readFileSync(join(FOLDER, name), "utf8");
}

/** The published Postman Collection schema of one version ("v2.1.0"). */
export function postmanSchema(version: "v2.0.0" | "v2.1.0"): object {
  return JSON.parse(readFixture(`postman-schema/${version}/collection.json`));
}
