/*
 * Registers the opener commands and checks them against the active permission table. open_url
 * checks the address against the opener scope, where a deny match wins over any allow, and checks
 * `with` against a fixed browser list. It then records the request or launches it through the
 * desktop's default handler or a browser's desktop entry. reveal_item_in_dir checks every path
 * before acting on any, then opens each item's parent folder with the default handler. In Record
 * mode, requests are added to a mutex-guarded list that recorded_openings copies out.
 */
#include "services/opener/opener_service.h"

#include "calls/service_registry.h"
#include "config/permission_table.h"
#include "support/process/web_process_environment.h"
#include "support/result.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <mutex>
#include <string_view>

namespace korvane::services::opener {

namespace {

using json::Json;

// Guards the list from recorded(); both record and recorded_openings take it.
std::mutex recorded_mutex;
std::vector<std::string>& recorded()
{
    static std::vector<std::string> instance;
    return instance;
}

void record(std::string text)
{
    std::lock_guard lock(recorded_mutex);
    recorded().push_back(std::move(text));
}

bool matches_any(std::vector<Json> const& values, std::string const& url)
{
    for (auto const& value : values) {
        // Entries that are not objects with a string "url" are skipped; the rest are matched as
        // globs against the address.
        if (value.is_object() && value.contains("url") && value["url"].is_string() && config::glob_matches(value["url"].get<std::string>(), url))
            return true;
    }
    return false;
}

// What the host set for WebKit's processes only stays out of the programs it
// opens for the user.
GAppLaunchContext* new_launch_context()
{
    auto* context = g_app_launch_context_new();
    // Each listed variable is unset for the programs launched with this context.
    for (auto const& name : process::web_process_only_variables())
        g_app_launch_context_unsetenv(context, name.c_str());
    return context;
}

Status<> launch_uri(std::string const& uri)
{
    g_autoptr(GAppLaunchContext) context = new_launch_context();
    g_autoptr(GError) error = nullptr;
    if (!g_app_info_launch_default_for_uri(uri.c_str(), context, &error))
        return Err { std::string(error ? error->message : "the link could not be opened") };
    return Empty {};
}

// The programs a call may name to open an address with: browsers only, each
// known to the desktop by an entry of the same name.
constexpr std::array<std::string_view, 6> named_browsers { "firefox", "firefox-esr", "chromium", "google-chrome", "brave-browser", "microsoft-edge" };

bool is_named_browser(std::string_view name)
{
    // The list is fixed, so a call can never name an arbitrary program.
    return std::find(named_browsers.begin(), named_browsers.end(), name) != named_browsers.end();
}

// Starts the browser through its desktop entry, so the entry, never the
// caller, decides what runs.
Status<> launch_with(std::string const& browser, std::string const& url)
{
    // The name is the browser name plus ".desktop", and it is looked up among installed desktop
    // entries.
    auto const entry = browser + ".desktop";
    g_autoptr(GDesktopAppInfo) application = g_desktop_app_info_new(entry.c_str());
    if (!application)
        return Err { "No desktop entry " + entry + " is installed" };
    // A single-element list on the stack, because g_app_info_launch_uris takes a list of URIs.
    GList uris { const_cast<gchar*>(url.c_str()), nullptr, nullptr };
    g_autoptr(GAppLaunchContext) context = new_launch_context();
    g_autoptr(GError) error = nullptr;
    if (!g_app_info_launch_uris(G_APP_INFO(application), &uris, context, &error))
        return Err { std::string(error ? error->message : "the browser could not be started") };
    return Empty {};
}

std::string file_uri(std::filesystem::path const& path)
{
    g_autofree gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    // An empty string when GLib cannot convert the path; launch_uri then passes it on unchanged.
    return uri ? std::string(uri) : std::string();
}

}

bool is_url_allowed(std::string const& url)
{
    auto const* scope = config::active_service_scope("opener");
    // With no opener scope in the active table, every address is refused.
    if (!scope)
        return false;
    return !matches_any(scope->deny, url) && matches_any(scope->allow, url);
}

std::vector<std::string> recorded_openings()
{
    std::lock_guard lock(recorded_mutex);
    return recorded();
}

void register_opener_service(Launch launch)
{
    register_command("plugin:opener|open_url", [launch](Invocation invocation) {
        auto const& arguments = invocation.arguments;
        if (!arguments.is_object() || !arguments.contains("url") || !arguments["url"].is_string()) {
            invocation.reply(Reply::reject("invalid args `url` for command `open_url`: missing or not a string"));
            return;
        }
        auto url = arguments["url"].get<std::string>();
        std::optional<std::string> with;
        // A `with` that is not a string is ignored, as if it were absent.
        if (arguments.contains("with") && arguments["with"].is_string())
            with = arguments["with"].get<std::string>();
        // Refused before anything is recorded or launched, and the message echoes the address and
        // browser.
        if (!is_url_allowed(url) || (with && !is_named_browser(*with))) {
            invocation.reply(Reply::reject("Not allowed to open url " + url + (with ? " with " + *with : std::string())));
            return;
        }
        if (launch == Launch::Record) {
            // Kept in the form recorded_openings describes, such as "U with W".
            record(with ? url + " with " + *with : url);
            invocation.reply(Reply::resolve("null"));
            return;
        }
        auto launched = with ? launch_with(*with, url) : launch_uri(url);
        invocation.reply(launched.is_error() ? Reply::reject(launched.error()) : Reply::resolve("null"));
    });

    register_command("plugin:opener|reveal_item_in_dir", [launch](Invocation invocation) {
        auto const& arguments = invocation.arguments;
        std::vector<std::string> paths;
        // A "paths" array takes precedence over a single "path"; items that are not strings are
        // skipped.
        if (arguments.is_object() && arguments.contains("paths") && arguments["paths"].is_array()) {
            for (auto const& item : arguments["paths"]) {
                if (item.is_string())
                    paths.push_back(item.get<std::string>());
            }
        } else if (arguments.is_object() && arguments.contains("path") && arguments["path"].is_string()) {
            paths.push_back(arguments["path"].get<std::string>());
        }
        if (paths.empty()) {
            invocation.reply(Reply::reject("invalid args `paths` for command `reveal_item_in_dir`: at least one path is required"));
            return;
        }
        // Every path is checked before any is acted on, so one bad path means nothing is opened.
        for (auto const& path : paths) {
            std::error_code error;
            // The error_code overload does not throw, so a path that cannot be checked counts as
            // missing.
            if (!std::filesystem::path(path).is_absolute() || !std::filesystem::exists(path, error)) {
                invocation.reply(Reply::reject("path does not exist: " + path));
                return;
            }
        }
        // Launching stops at the first failure, and folders opened before it stay open.
        for (auto const& path : paths) {
            if (launch == Launch::Record) {
                record("reveal:" + path);
                continue;
            }
            // The file manager opens the folder that holds the item.
            auto launched = launch_uri(file_uri(std::filesystem::path(path).parent_path()));
            if (launched.is_error()) {
                invocation.reply(Reply::reject(launched.error()));
                return;
            }
        }
        invocation.reply(Reply::resolve("null"));
    });
}

}
