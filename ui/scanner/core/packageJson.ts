import type { PackageJson, ScanFs } from "./types";

const isRecord = (value: unknown): value is Record<string, unknown> => typeof value === "object" && value !== null && !Array.isArray(value);

/** The folder's parsed package.json, or none when it is missing or unreadable. */
export async function readPackageJson(fs: ScanFs, folder: string): Promise<PackageJson | undefined> {
  const file = await fs.join(folder, "package.json");
  if (!(await fs.exists(file))) return undefined;
  try {
    const parsed: unknown = JSON.parse(await fs.readFile(file));
    return isRecord(parsed) ? parsed : undefined;
  } catch {
    return undefined;
  }
}

/**
 * The manifest's dependencies and then its devDependencies in one record. It
 * has no prototype, so a package named "constructor" or "__proto__" is an
 * ordinary key.
 */
export function packageDependencies(manifest: PackageJson): Record<string, unknown> {
  const merged: Record<string, unknown> = Object.create(null);
  for (const key of ["dependencies", "devDependencies"]) {
    const group = manifest[key];
    if (!isRecord(group)) continue;
    for (const name of Object.keys(group)) merged[name] = group[name];
  }
  return merged;
}

export function hasPackage(manifest: PackageJson | undefined, name: string): boolean {
  return manifest !== undefined && Object.hasOwn(packageDependencies(manifest), name);
}
