#include "services/app/app_service.h"

#include "calls/service_registry.h"

#include <atomic>

namespace korvane::services::app {

namespace {

void resolve(Invocation const& invocation, json::Json const& value)
{
    invocation.reply(Reply::resolve(json::to_compact_text(value)));
}

}

void register_app_service(AppInfo info)
{
    register_command("plugin:app|name", [name = info.name](Invocation invocation) { resolve(invocation, name); });
    register_command("plugin:app|version", [version = info.version](Invocation invocation) { resolve(invocation, version); });
    register_command("plugin:app|identifier", [identifier = info.identifier](Invocation invocation) { resolve(invocation, identifier); });
    // The host is this program's own, so its version is the program's.
    register_command("plugin:app|framework_version", [version = info.version](Invocation invocation) { resolve(invocation, version); });
    // Not started from an installer bundle that the program could name.
    register_command("plugin:app|bundle_type", [](Invocation invocation) { resolve(invocation, nullptr); });
    register_command("plugin:app|supports_multiple_windows", [](Invocation invocation) { resolve(invocation, true); });

    // Application-level listeners (the back button of mobile hosts); nothing
    // on the desktop ever fires them, so an id is all a caller needs.
    static std::atomic<std::uint64_t> next_listener { 1 };
    register_command("plugin:app|register_listener", [](Invocation invocation) { resolve(invocation, next_listener++); });
    register_command("plugin:app|remove_listener", [](Invocation invocation) { resolve(invocation, nullptr); });
}

}
