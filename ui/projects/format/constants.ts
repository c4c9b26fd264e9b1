// The names and fixed texts of the project folder format.

/** The only format version; workspace.json must carry it. */
export const KORVANE_PROJECT_FORMAT_VERSION = 1;
/** The folder inside a project folder that holds the workspace folder(s). */
export const KORVANE_DIR = "korvane";
export const WORKSPACE_FILE = "workspace.json";
export const COLLECTIONS_DIR = "collections";
export const ENVIRONMENTS_DIR = "environments";
// Made with every workspace folder; nothing reads or writes them.
export const SCRIPTS_DIR = "scripts";
export const TESTS_DIR = "tests";
export const MOCKS_DIR = "mocks";
export const VARIABLES_DIR = "variables";
/** Kept out of git by the generated ignore file. */
export const HISTORY_DIR = "history";
export const REQUEST_EXT = ".zelk";
export const FOLDER_META_FILE = "_folder.json";
export const SECRETS_SUFFIX = ".secret.json";

/** The scaffold folders of a workspace folder, in the order they are made. */
export const SCAFFOLD_DIRS = [COLLECTIONS_DIR, ENVIRONMENTS_DIR, SCRIPTS_DIR, TESTS_DIR, MOCKS_DIR, VARIABLES_DIR, HISTORY_DIR] as const;

export const DEFAULT_KORVANE_GITIGNORE = [
  "# Local-only / generated",
  "history/",
  "logs/",
  "cache/",
  "temp/",
  ".korvane/",
  "",
  "# Secrets \u2014 never commit",
  "*.secret.json",
  ".env.secret",
  ".env.local",
  "*.local.json",
  "",
].join("\n");

/**
 * The most bytes a document of a project folder may hold. Request files of a
 * few hundred kilobytes are large already; a larger file (a stray dump named
 * like a request) is declined with its name rather than read into memory,
 * and the page writes none it could not read back.
 */
export const LARGEST_PROJECT_FILE_BYTES = 16 * 1024 * 1024;
