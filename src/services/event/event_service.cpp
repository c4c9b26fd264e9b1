/*
 * Keeps a process-wide list of event listeners that pages add and remove, and passes events that
 * pages emit on to services::emit_event. The list and the id counter are shared by the command
 * handlers and by has_listener, and are touched only under listeners_mutex. Every handler checks
 * the event name through read_event_name first and rejects before changing anything.
 */
#include "services/event/event_service.h"

#include "calls/host_events.h"
#include "calls/service_registry.h"

#include "support/result.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace korvane::services::event {

namespace {

using json::Json;

// One listen call; its id goes back to the page, which names it again, with the event, to
// unlisten.
struct Listener {
    std::uint64_t id;
    std::string window_label;
    std::string event;
};

std::mutex listeners_mutex;
// A function-local static, built on first use.
std::vector<Listener>& listeners()
{
    static std::vector<Listener> instance;
    return instance;
}
// Grows by one per listen, under listeners_mutex, so each listener gets a new id.
std::uint64_t next_id = 1;

Result<std::string> read_event_name(Json const& arguments)
{
    // A missing, non-string or badly formed name fails; "my event" fails on its space.
    if (!arguments.is_object() || !arguments.contains("event") || !arguments["event"].is_string())
        return Err { std::string("invalid args `event` for command: missing or not a string") };
    auto name = arguments["event"].get<std::string>();
    if (!is_valid_event_name(name))
        return Err { "invalid event name \"" + name + "\": use letters, digits and - / : _ only" };
    return name;
}

// Moved out: the invocation is done with it once the event is sent.
Json take_payload(Json& arguments)
{
    // Arguments are known to be an object here, since read_event_name has already checked that; a
    // missing payload is sent as JSON null.
    auto payload = arguments.find("payload");
    return payload == arguments.end() ? Json(nullptr) : std::move(*payload);
}

void reject(Invocation const& invocation, std::string const& text) { invocation.reply(Reply::reject(text)); }

}

bool is_valid_event_name(std::string_view name)
{
    // Every character must be in the set; "app:ready/1" passes and "app.ready" fails on its dot.
    if (name.empty())
        return false;
    for (char c : name) {
        bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '/' || c == ':' || c == '_';
        if (!allowed)
            return false;
    }
    return true;
}

// A listener matches only when both the window label and the event name are equal.
bool has_listener(std::string_view window_label, std::string_view event)
{
    std::lock_guard lock(listeners_mutex);
    for (auto const& listener : listeners()) {
        if (listener.window_label == window_label && listener.event == event)
            return true;
    }
    return false;
}

void register_event_service()
{
    register_command("plugin:event|listen", [](Invocation invocation) {
        auto name = read_event_name(invocation.arguments);
        if (name.is_error())
            return reject(invocation, name.error());
        std::uint64_t id;
        {
            std::lock_guard lock(listeners_mutex);
            id = next_id++;
            // Recorded under the calling window's label, which has_listener later matches.
            listeners().push_back({ id, invocation.window_label, name.release_value() });
        }
        invocation.reply(Reply::resolve(std::to_string(id)));
    });
    register_command("plugin:event|unlisten", [](Invocation invocation) {
        auto name = read_event_name(invocation.arguments);
        if (name.is_error())
            return reject(invocation, name.error());
        auto const& arguments = invocation.arguments;
        // The id must be an unsigned JSON integer, so a negative, fractional or text id is
        // rejected.
        if (!arguments.contains("eventId") || !arguments["eventId"].is_number_unsigned())
            return reject(invocation, "invalid args `eventId` for command `unlisten`: missing or not an unsigned integer");
        auto id = arguments["eventId"].get<std::uint64_t>();
        {
            std::lock_guard lock(listeners_mutex);
            // Only a listener with both this id and this event is removed; an unknown id removes
            // nothing and still answers null.
            std::erase_if(listeners(), [&](Listener const& listener) { return listener.id == id && listener.event == name.value(); });
        }
        invocation.reply(Reply::resolve("null"));
    });
    register_command("plugin:event|emit", [](Invocation invocation) {
        auto name = read_event_name(invocation.arguments);
        if (name.is_error())
            return reject(invocation, name.error());
        auto payload = take_payload(invocation.arguments);
        // Answer first: a sink must never hold the caller's reply.
        invocation.reply(Reply::resolve("null"));
        // Sent with an empty window label, where emit_to passes the target window's label.
        services::emit_event({ "", name.release_value(), std::move(payload) });
    });
    register_command("plugin:event|emit_to", [](Invocation invocation) {
        auto name = read_event_name(invocation.arguments);
        if (name.is_error())
            return reject(invocation, name.error());
        auto const& arguments = invocation.arguments;
        std::string label;
        // The target may be a plain label or an object with a string label; {"target": "main"} and
        // {"target": {"label": "main"}} both give "main", and anything else is rejected.
        if (arguments.contains("target") && arguments["target"].is_string())
            label = arguments["target"].get<std::string>();
        else if (arguments.contains("target") && arguments["target"].is_object() && arguments["target"].contains("label") && arguments["target"]["label"].is_string())
            label = arguments["target"]["label"].get<std::string>();
        else
            return reject(invocation, "invalid args `target` for command `emit_to`: a window label is required");
        auto payload = take_payload(invocation.arguments);
        // As in emit, the caller is answered before the event is sent.
        invocation.reply(Reply::resolve("null"));
        services::emit_event({ label, name.release_value(), std::move(payload) });
    });
}

}
