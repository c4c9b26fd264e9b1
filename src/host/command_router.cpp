/*
 * Sends each page call either to the command dispatcher or to a registered host service, checking
 * the installed permission table first. Keys without the "plugin:" prefix are native commands and
 * are allowed only from the host's own pages. Prefixed keys need the table's permission, then a
 * registered command, then arguments that were not refused. Every refusal is answered through the
 * invocation's reply before the function returns.
 */
#include "host/command_router.h"

#include "calls/service_registry.h"
#include "commands/dispatcher.h"
#include "config/permission_table.h"

namespace korvane::host {

namespace {

constexpr std::string_view service_prefix = "plugin:";

// "plugin:fs|read_file" → "read_file".
std::string_view service_command_name(std::string_view key)
{
    // With "plugin:fs|read_file", rest is "fs|read_file", bar is 2, and the result is "read_file".
    // A key with no bar yields everything after the prefix. Callers pass only keys that already
    // start with the prefix.
    auto rest = key.substr(service_prefix.size());
    auto bar = rest.find('|');
    if (bar == std::string_view::npos)
        return rest;
    rest = rest.substr(bar + 1);
    return rest.substr(0, rest.find('|'));
}

}

void route_command(Invocation invocation, CallOrigin const& origin)
{
    // The reply is copied because the invocation is moved into the handler or command below, and a
    // refusal still has to answer.
    auto reply = invocation.reply;
    auto const* table = config::active_permissions();
    std::string const key = invocation.command;

    config::Caller caller { origin.window_label, origin.window_label, origin.is_local_page, {} };
    // The check runs lazily. A native call from a local page consults the table only when the
    // table checks app commands. A null table permits nothing.
    auto permitted = [&] { return table && config::decide(*table, key, caller).permitted; };

    if (!key.starts_with(service_prefix)) {
        // The four native commands: the host's own pages reach the dispatcher
        // without a grant (unless the table checks them); no other page does.
        bool const checked = table && table->checks_app_commands;
        if (!origin.is_local_page || (checked && !permitted())) {
            reply(Reply::reject(config::not_allowed_by_acl_text(key)));
            return;
        }
        // The invocation has already been moved by this point, so the saved reply answers an
        // unknown command.
        if (invoke_handler(std::move(invocation)) == Handled::No)
            reply(Reply::reject(command_not_found_text(key)));
        return;
    }

    // Without an installed table nothing is permitted.
    if (!permitted()) {
        reply(Reply::reject(config::not_allowed_by_acl_text(key)));
        return;
    }
    auto const* command = services::find_command(key);
    if (!command) {
        reply(Reply::reject(command_not_found_text(service_command_name(key))));
        return;
    }
    if (invocation.refused_arguments) {
        reply(Reply::reject(invalid_args_text(service_command_name(key), "args", *invocation.refused_arguments)));
        return;
    }
    (*command)(std::move(invocation));
}

}
