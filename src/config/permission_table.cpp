/*
 * Builds the compiled-in permission table and decides whether a caller may run a command key.
 * build_permission_table turns each listed command into the key "plugin:<service>|<command>",
 * gives it a local-page grant for the windows "main" and "workspace-*", and fills the "fs" and
 * "opener" service scopes with allow patterns. decide checks refused grants before permitted ones,
 * so a refusal always wins; a command passes only when at least one permitted grant matches, and
 * those grants travel with the decision. An atomic pointer holds the installed table, and services
 * read their scope rules from it.
 */
#include "config/permission_table.h"

#include <atomic>
#include <initializer_list>

namespace korvane::config {

namespace {

// One row of the permitted list: the service name, and the command names that are each joined with
// it into a lookup key.
struct ServiceCommands {
    std::string_view service;
    std::initializer_list<std::string_view> commands;
};

// What the windows may call. Everything not listed is refused: for example
// window creation, resizing and hiding, web views inside an existing window,
// the opener's open_path and the app's show/hide.
ServiceCommands const permitted[] = {
    { "app", { "bundle_type", "framework_version", "identifier", "name", "register_listener", "remove_listener", "supports_multiple_windows", "version" } },
    { "credentials", { "delete", "get", "set" } },
    { "dialog", { "message", "open", "save" } },
    { "event", { "emit", "emit_to", "listen", "unlisten" } },
    { "fs", { "copy_file", "create", "exists", "fstat", "ftruncate", "lstat", "lstat_paths", "mkdir", "open", "read", "read_dir", "read_file", "read_files", "read_text_file", "read_text_file_lines", "read_text_file_lines_next", "read_text_files", "readlink", "remove", "rename", "scope-app-index", "scope-app-recursive", "seek", "size", "stat", "truncate", "unwatch", "watch", "write", "write_file", "write_files", "write_text_file", "write_text_files" } },
    { "image", { "from_bytes", "from_path", "new", "rgba", "size" } },
    { "menu", { "append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new", "popup", "prepend", "remove", "remove_at", "set_accelerator", "set_as_app_menu", "set_as_help_menu_for_nsapp", "set_as_window_menu", "set_as_windows_menu_for_nsapp", "set_checked", "set_enabled", "set_icon", "set_text", "text" } },
    { "opener", { "open_url", "reveal_item_in_dir" } },
    { "path", { "basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve", "resolve_directory" } },
    { "resources", { "close" } },
    { "sql", { "close", "execute", "load", "select" } },
    { "tray", { "get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip", "set_visible" } },
    { "webview", { "create_webview_window", "get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size" } },
    { "window", { "activity_name", "available_monitors", "close", "current_monitor", "cursor_position", "get_all_windows", "inner_position", "inner_size", "internal_toggle_maximize", "is_always_on_top", "is_closable", "is_decorated", "is_enabled", "is_focused", "is_fullscreen", "is_maximizable", "is_maximized", "is_minimizable", "is_minimized", "is_resizable", "is_visible", "maximize", "minimize", "monitor_from_point", "outer_position", "outer_size", "primary_monitor", "scale_factor", "scene_identifier", "set_focus", "set_title", "show", "start_dragging", "theme", "title", "unmaximize" } },
};

// The several file-system permissions name the same folders; the repeats
// are kept as they come and change no decision.
std::initializer_list<std::string_view> const fs_scope_paths = {
    "$HOME", "$HOME/**", "$HOME", "$HOME/**", "$HOME", "$HOME/**",
    "$DOCUMENT", "$DOCUMENT/**", "$DOCUMENT", "$DOCUMENT/**",
    "$DESKTOP", "$DESKTOP/**", "$DESKTOP", "$DESKTOP/**",
    "$DOWNLOAD", "$DOWNLOAD/**", "$DOWNLOAD", "$DOWNLOAD/**",
    "$HOME", "$HOME/**", "$DOCUMENT", "$DOCUMENT/**", "$DESKTOP", "$DESKTOP/**",
    "$DOWNLOAD", "$DOWNLOAD/**", "$TEMP", "$TEMP/**",
};

// Each pattern becomes one {"url": pattern} entry in the opener scope's allow list.
std::initializer_list<std::string_view> const opener_scope_urls = { "mailto:*", "tel:*", "http://*", "https://*" };

// A new grant on each call, so every key owns its copy; webview_patterns stays empty, so only the
// window label can match, and remote_url_pattern is never consulted for a local grant.
CommandGrant window_grant()
{
    CommandGrant grant;
    grant.origin = CommandGrant::Origin::Local;
    grant.window_patterns = { "main", "workspace-*" };
    return grant;
}

// The origin gate comes first: a local grant needs a local page, and a remote grant needs a
// non-local page whose URL fits remote_url_pattern. After that, one matching webview pattern or
// window pattern is enough; a grant with both lists empty matches no caller.
bool grant_matches(CommandGrant const& grant, Caller const& caller)
{
    if (grant.origin == CommandGrant::Origin::Local) {
        if (!caller.is_local_page)
            return false;
    } else if (caller.is_local_page || !glob_matches(grant.remote_url_pattern, caller.page_url)) {
        return false;
    }
    for (auto const& pattern : grant.webview_patterns) {
        if (glob_matches(pattern, caller.webview_label))
            return true;
    }
    for (auto const& pattern : grant.window_patterns) {
        if (glob_matches(pattern, caller.window_label))
            return true;
    }
    return false;
}

// Returns copies of the grants under `key` that fit the caller. An unknown key gives an empty
// vector, the same as no match. The std::less<> comparator lets a string_view be looked up without
// building a std::string.
std::vector<CommandGrant> matching(GrantMap const& map, std::string_view key, Caller const& caller)
{
    std::vector<CommandGrant> result;
    auto found = map.find(key);
    if (found == map.end())
        return result;
    for (auto const& grant : found->second) {
        if (grant_matches(grant, caller))
            result.push_back(grant);
    }
    return result;
}

// Starts null and is not owned: whoever installs a table must keep it alive for as long as it
// stays installed.
std::atomic<PermissionTable const*> active_table { nullptr };

}

PermissionTable build_permission_table()
{
    PermissionTable table;
    for (auto const& service : permitted) {
        for (auto command : service.commands)
            table.permitted_commands["plugin:" + std::string(service.service) + "|" + std::string(command)].push_back(window_grant());
    }
    // operator[] creates the scope entry; the paths are appended in list order, repeats included.
    auto& fs = table.service_scopes["fs"];
    for (auto path : fs_scope_paths)
        fs.allow.push_back(json::Json { { "path", std::string(path) } });
    auto& opener = table.service_scopes["opener"];
    for (auto url : opener_scope_urls)
        opener.allow.push_back(json::Json { { "url", std::string(url) } });
    return table;
}

// Refused, unknown and unmatched keys all yield the default Decision: permitted false, no grants.
Decision decide(PermissionTable const& table, std::string_view key, Caller const& caller)
{
    if (!matching(table.refused_commands, key, caller).empty())
        return {};
    auto grants = matching(table.permitted_commands, key, caller);
    if (grants.empty())
        return {};
    return { true, std::move(grants) };
}

// Trace "workspace-*" against "workspace-2": the ten literal characters advance both indices; at
// '*' star becomes 10 and resume 10; with the pattern exhausted, the fallback sets p to 11 and t
// to 11, the loop ends and p equals the pattern size, so true. "main" against "mainx" fails: no
// star was seen when the pattern runs out.
bool glob_matches(std::string_view pattern, std::string_view text)
{
    // Iterative matching with one backtrack point for the last "*".
    size_t p = 0;
    size_t t = 0;
    size_t star = std::string_view::npos;
    size_t resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = t;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    // Trailing stars match the empty rest, so "abc*" matches "abc" and "*" matches "".
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

void set_active_permissions(PermissionTable const* table) { active_table.store(table); }

PermissionTable const* active_permissions() { return active_table.load(); }

// Null when no table is installed or the service has no scope; otherwise it points into the
// installed table's map and is valid only as long as that table lives.
ScopeRules const* active_service_scope(std::string_view service)
{
    auto const* table = active_permissions();
    if (!table)
        return nullptr;
    auto found = table->service_scopes.find(service);
    return found == table->service_scopes.end() ? nullptr : &found->second;
}

// For example "plugin:window|show" gives "Command plugin:window|show not allowed by ACL".
std::string not_allowed_by_acl_text(std::string_view key)
{
    return "Command " + std::string(key) + " not allowed by ACL";
}

}
