#include "services/opener/opener_service.h"

#include "calls/service_registry.h"
#include "config/permission_table.h"
#include "support/result.h"

#include <filesystem>
#include <gio/gio.h>
#include <mutex>

namespace korvane::services::opener {

namespace {

using json::Json;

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
        if (value.is_object() && value.contains("url") && value["url"].is_string() && config::glob_matches(value["url"].get<std::string>(), url))
            return true;
    }
    return false;
}

Status<> launch_uri(std::string const& uri)
{
    g_autoptr(GError) error = nullptr;
    if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error))
        return Err { std::string(error ? error->message : "the link could not be opened") };
    return Empty {};
}

// Runs the named program with the address as its one argument; no shell
// sees either text.
Status<> launch_with(std::string const& program, std::string const& url)
{
    gchar* argv[] = { const_cast<gchar*>(program.c_str()), const_cast<gchar*>(url.c_str()), nullptr };
    g_autoptr(GError) error = nullptr;
    if (!g_spawn_async(nullptr, argv, nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, &error))
        return Err { std::string(error ? error->message : "the program could not be started") };
    return Empty {};
}

std::string file_uri(std::filesystem::path const& path)
{
    g_autofree gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    return uri ? std::string(uri) : std::string();
}

}

bool is_url_allowed(std::string const& url)
{
    auto const* scope = config::active_service_scope("opener");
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
        if (arguments.contains("with") && arguments["with"].is_string())
            with = arguments["with"].get<std::string>();
        if (!is_url_allowed(url)) {
            invocation.reply(Reply::reject("Not allowed to open url " + url + (with ? " with " + *with : std::string())));
            return;
        }
        if (launch == Launch::Record) {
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
        for (auto const& path : paths) {
            std::error_code error;
            if (!std::filesystem::path(path).is_absolute() || !std::filesystem::exists(path, error)) {
                invocation.reply(Reply::reject("path does not exist: " + path));
                return;
            }
        }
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
