import { invoke } from "./core";

/** Opens a mail, telephone or web address with the system's handler (or the program `openWith`). */
export function openUrl(url: string, openWith?: string): Promise<void> {
  const args: Record<string, unknown> = { url };
  if (openWith !== undefined) args.with = openWith;
  return invoke<null>("plugin:opener|open_url", args).then(() => undefined);
}
