#pragma once

#include "support/json/json.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::config {

struct CommandGrant {
    enum class Origin {
        // A page the host serves itself.
        Local,
        Remote,
    };
    Origin origin = Origin::Local;
    // Glob over the page URL; only for remote grants.
    std::string remote_url_pattern;
    std::vector<std::string> window_patterns;
    std::vector<std::string> webview_patterns;
    std::optional<std::uint64_t> scope_ref;
};

// Each value is a map with one text entry: {"path": pattern} for the file
// system, {"url": pattern} for the opener.
struct ScopeRules {
    std::vector<json::Json> allow;
    std::vector<json::Json> deny;
};

using GrantMap = std::map<std::string, std::vector<CommandGrant>, std::less<>>;

struct PermissionTable {
    GrantMap permitted_commands;
    GrantMap refused_commands;
    std::map<std::uint64_t, ScopeRules> command_scopes;
    std::map<std::string, ScopeRules, std::less<>> service_scopes;
    // Whether keys without "plugin:" are looked up at all.
    bool checks_app_commands = false;
};

// Who is calling, as the host determined it (never as the page claims).
struct Caller {
    std::string_view window_label;
    std::string_view webview_label;
    bool is_local_page = false;
    // The calling page's URL, for remote grants.
    std::string_view page_url;
};

struct Decision {
    bool permitted = false;
    // The grants that matched, handed on to the service.
    std::vector<CommandGrant> grants;
};

// The compiled-in table: the same grants for the windows "main" and
// "workspace-*", local pages only, and the "fs" and "opener" service scopes.
PermissionTable build_permission_table();

// Looks a service command key ("plugin:window|show") up in the table.
Decision decide(PermissionTable const& table, std::string_view key, Caller const& caller);

// Glob over labels and URL patterns: "*" matches any run of characters
// (including none), "?" one character; everything else matches itself.
bool glob_matches(std::string_view pattern, std::string_view text);

// The table the running host decides with, installed once the context is
// built; services read their scopes from it. Null before that.
void set_active_permissions(PermissionTable const* table);
PermissionTable const* active_permissions();
// The service scope of `service` ("fs", "opener") from the active table.
ScopeRules const* active_service_scope(std::string_view service);

std::string not_allowed_by_acl_text(std::string_view key);

}
