// The settings a folder or a collection passes down (auth, scripts, headers,
// variables), as the exchange formats carry them.
import { emptyFolderSettings, folderRowToSettings, folderSettingsToColumns } from "../../foundation/db";
import { newId, type FolderSettings, type GraphFolder, type PostResponseVar } from "../../foundation/model";
import { blankAuth, blankSecretVariables, readAuth, readEntries } from "./drafts";
import { isObject, member, textOf } from "./json";

/** The folder with the secret parts of its auth emptied, unless secrets are included. */
export function blankFolderAuth<F extends GraphFolder>(folder: F, includeSecrets: boolean): F {
  if (includeSecrets || folder.auth_json === undefined) return folder;
  return { ...folder, auth_json: JSON.stringify(blankAuth(folderRowToSettings(folder).auth)) };
}

const isEmpty = (settings: FolderSettings) => JSON.stringify(settings) === JSON.stringify(emptyFolderSettings());

/** A folder's settings as the own format writes them (secrets as the option says); nothing when it has none. */
export function writeFolderSettings(folder: GraphFolder, includeSecrets: boolean): FolderSettings | undefined {
  const settings = folderRowToSettings(blankFolderAuth(folder, includeSecrets));
  if (isEmpty(settings)) return undefined;
  return { ...settings, variables: blankSecretVariables(settings.variables, includeSecrets) };
}

function readPostResponseVars(value: unknown): PostResponseVar[] {
  if (!Array.isArray(value)) return [];
  return value.filter(isObject).map((entry) => ({
    id: textOf(member(entry, "id")) || newId(),
    key: textOf(member(entry, "key")),
    expr: textOf(member(entry, "expr")),
    enabled: member(entry, "enabled") !== false,
  }));
}

/**
 * The settings columns of a folder read from an own-format file: each member
 * of its own type, so nothing else from the file reaches the database;
 * nothing when the file gives none.
 */
export function readFolderSettings(value: unknown): Partial<GraphFolder> {
  if (!isObject(value)) return {};
  const scripts = member(value, "scripts");
  const presets = member(value, "presets");
  const preset = (name: string) => (typeof member(presets, name) === "string" ? { [name]: member(presets, name) as string } : {});
  return folderSettingsToColumns({
    description: textOf(member(value, "description")),
    headers: readEntries(member(value, "headers")),
    variables: readEntries(member(value, "variables")),
    postResponseVars: readPostResponseVars(member(value, "postResponseVars")),
    auth: readAuth(member(value, "auth")),
    scripts: { preRequest: textOf(member(scripts, "preRequest")), postResponse: textOf(member(scripts, "postResponse")), tests: textOf(member(scripts, "tests")) },
    presets: { ...preset("defaultMethod"), ...preset("baseUrl") },
  });
}
