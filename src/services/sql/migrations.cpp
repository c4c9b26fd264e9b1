/*
 * Holds the schema migrations as SQL text constants and builds the ordered list of versions 1 to
 * 8. Each text passes through with_crlf before it goes into a Migration, so the stored text has
 * CRLF line ends while the source keeps LF. Later texts alter tables that earlier ones create, so
 * the list order is also the order in which they must run.
 */
#include "services/sql/migrations.h"

namespace korvane {

namespace {

// The texts are stored with CRLF line ends; they are written here with LF
// for legibility and converted once, so the digests stay stable.
std::string with_crlf(std::string_view text)
{
    std::string converted;
    // This reserves about one extra byte per 16 characters for the inserted carriage returns; the
    // string still grows if the lines are shorter.
    converted.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        // Every LF gets a CR in front of it without checking what precedes it, so input already
        // holding CRLF comes out with CRCRLF.
        if (c == '\n')
            converted += '\r';
        converted += c;
    }
    return converted;
}

// Version 1: every CREATE uses IF NOT EXISTS, so tables that already exist are left as they are.
// collections points at workspaces by foreign key, while requests and history keep their links as
// plain columns with no constraint.
constexpr std::string_view init_sql = R"sql(CREATE TABLE IF NOT EXISTS workspaces (
    id TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    created_at INTEGER NOT NULL
);

CREATE TABLE IF NOT EXISTS collections (
    id TEXT PRIMARY KEY,
    workspace_id TEXT NOT NULL,
    parent_id TEXT,
    name TEXT NOT NULL,
    sort_order INTEGER NOT NULL DEFAULT 0,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    FOREIGN KEY (workspace_id) REFERENCES workspaces(id)
);

CREATE TABLE IF NOT EXISTS requests (
    id TEXT PRIMARY KEY,
    collection_id TEXT,
    name TEXT NOT NULL,
    method TEXT NOT NULL,
    url TEXT NOT NULL,
    headers_json TEXT NOT NULL DEFAULT '[]',
    params_json TEXT NOT NULL DEFAULT '[]',
    body_type TEXT NOT NULL DEFAULT 'none',
    body_json TEXT NOT NULL DEFAULT '',
    auth_type TEXT NOT NULL DEFAULT 'none',
    auth_json TEXT NOT NULL DEFAULT '{}',
    is_favorite INTEGER NOT NULL DEFAULT 0,
    sort_order INTEGER NOT NULL DEFAULT 0,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL
);

CREATE TABLE IF NOT EXISTS history (
    id TEXT PRIMARY KEY,
    request_id TEXT,
    method TEXT NOT NULL,
    url TEXT NOT NULL,
    status_code INTEGER NOT NULL,
    duration_ms INTEGER NOT NULL,
    response_size INTEGER NOT NULL,
    request_snapshot_json TEXT NOT NULL,
    response_snapshot_json TEXT NOT NULL,
    created_at INTEGER NOT NULL
);

CREATE TABLE IF NOT EXISTS settings (
    key TEXT PRIMARY KEY,
    value_json TEXT NOT NULL
);
)sql";

// Version 2: an environment belongs to a workspace and, optionally, to a collection. Deleting the
// collection deletes its environments, because Database::open turns foreign keys on. The index
// serves lookups by workspace and then by collection.
constexpr std::string_view environments_sql = R"sql(CREATE TABLE IF NOT EXISTS environments (
    id TEXT PRIMARY KEY,
    workspace_id TEXT NOT NULL,
    collection_id TEXT,
    name TEXT NOT NULL,
    variables_json TEXT NOT NULL DEFAULT '[]',
    sort_order INTEGER NOT NULL DEFAULT 0,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    FOREIGN KEY (workspace_id) REFERENCES workspaces(id),
    FOREIGN KEY (collection_id) REFERENCES collections(id) ON DELETE CASCADE
);

CREATE INDEX IF NOT EXISTS idx_environments_scope ON environments(workspace_id, collection_id);
)sql";

// Version 3: ALTER TABLE ADD COLUMN has no IF NOT EXISTS, so this migration fails if run on a
// table that already has the column. The NOT NULL column needs its DEFAULT so that existing rows
// get a value.
constexpr std::string_view request_scripts_sql = R"sql(ALTER TABLE requests ADD COLUMN scripts_json TEXT NOT NULL DEFAULT '{"preRequest":"","postResponse":"","tests":""}';
)sql";

// Version 4: the index is partial and covers only rows that have a source_path.
constexpr std::string_view git_native_collections_sql = R"sql(-- Git-native / filesystem-linked collections (cache + index; disk is source of truth)
ALTER TABLE collections ADD COLUMN source_kind TEXT NOT NULL DEFAULT 'sqlite';
ALTER TABLE collections ADD COLUMN source_path TEXT;
ALTER TABLE collections ADD COLUMN sync_status TEXT;
ALTER TABLE collections ADD COLUMN last_synced_at INTEGER;

CREATE INDEX IF NOT EXISTS idx_collections_source_path ON collections(source_path) WHERE source_path IS NOT NULL;
)sql";

// Version 5: at this point a cookie is unique by domain, name and path across all workspaces.
constexpr std::string_view cookies_sql = R"sql(CREATE TABLE IF NOT EXISTS cookies (
    id TEXT PRIMARY KEY NOT NULL,
    domain TEXT NOT NULL,
    name TEXT NOT NULL,
    value TEXT NOT NULL,
    path TEXT NOT NULL DEFAULT '/',
    expires TEXT,
    secure INTEGER NOT NULL DEFAULT 0,
    http_only INTEGER NOT NULL DEFAULT 0,
    same_site TEXT,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
);

CREATE UNIQUE INDEX IF NOT EXISTS idx_cookies_domain_name_path ON cookies(domain, name, path);
CREATE INDEX IF NOT EXISTS idx_cookies_domain ON cookies(domain);
)sql";

// Version 6: existing history and cookie rows receive default-workspace through the column
// default. Cookie uniqueness is then widened by dropping the version 5 index and creating one that
// leads with workspace_id, so the same cookie can exist once per workspace.
constexpr std::string_view workspace_scope_sql = R"sql(-- Scope history and cookies per workspace (backfill to default-workspace)
ALTER TABLE history ADD COLUMN workspace_id TEXT NOT NULL DEFAULT 'default-workspace';
CREATE INDEX IF NOT EXISTS idx_history_workspace ON history(workspace_id);

ALTER TABLE cookies ADD COLUMN workspace_id TEXT NOT NULL DEFAULT 'default-workspace';

-- Rebuild cookies unique index to include workspace_id
DROP INDEX IF EXISTS idx_cookies_domain_name_path;
CREATE UNIQUE INDEX IF NOT EXISTS idx_cookies_workspace_domain_name_path ON cookies(workspace_id, domain, name, path);
CREATE INDEX IF NOT EXISTS idx_cookies_workspace ON cookies(workspace_id);
)sql";

// Version 7: tags default to an empty JSON list for existing requests.
constexpr std::string_view request_tags_sql = R"sql(-- Lightweight tags for collection runner include/exclude filters
ALTER TABLE requests ADD COLUMN tags_json TEXT NOT NULL DEFAULT '[]';
)sql";

// Version 8: each new collection column is NOT NULL with a default, so existing collections read
// as having no description, headers, variables, auth, scripts or presets.
constexpr std::string_view folder_settings_sql = R"sql(-- Folder settings: what collections and folders pass down to the requests inside them
ALTER TABLE collections ADD COLUMN description TEXT NOT NULL DEFAULT '';
ALTER TABLE collections ADD COLUMN headers_json TEXT NOT NULL DEFAULT '[]';
ALTER TABLE collections ADD COLUMN variables_json TEXT NOT NULL DEFAULT '[]';
ALTER TABLE collections ADD COLUMN post_response_vars_json TEXT NOT NULL DEFAULT '[]';
ALTER TABLE collections ADD COLUMN auth_type TEXT NOT NULL DEFAULT 'none';
ALTER TABLE collections ADD COLUMN auth_json TEXT NOT NULL DEFAULT '{"type":"none"}';
ALTER TABLE collections ADD COLUMN scripts_json TEXT NOT NULL DEFAULT '{"preRequest":"","postResponse":"","tests":""}';
ALTER TABLE collections ADD COLUMN presets_json TEXT NOT NULL DEFAULT '{}';
)sql";

}

std::vector<Migration> database_migrations()
{
    // The lambda converts each text with with_crlf as the list is built, so every call to
    // database_migrations converts all texts again.
    auto up = [](std::int64_t version, char const* description, std::string_view sql) {
        return Migration { version, description, with_crlf(sql), MigrationKind::Up };
    };
    return {
        up(1, "init", init_sql),
        up(2, "environments", environments_sql),
        up(3, "request_scripts", request_scripts_sql),
        up(4, "git_native_collections", git_native_collections_sql),
        up(5, "cookies", cookies_sql),
        up(6, "workspace_scope_history_cookies", workspace_scope_sql),
        up(7, "request_tags", request_tags_sql),
        up(8, "folder_settings", folder_settings_sql),
    };
}

}
