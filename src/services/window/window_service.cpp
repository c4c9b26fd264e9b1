/*
 * Maps the page's window and webview commands onto a WindowSystem, turning each call's arguments
 * into a call on the target window and its result into a JSON reply. Most commands act on the
 * window named by a `label` argument or, when none is given, on the caller's own window. Actions
 * reply null or the error, and queries read one window's state and convert one field. Sizes are
 * reported in physical pixels by multiplying logical values by the scale factor.
 * read_webview_window_spec checks the options for a new window before the system creates it.
 */
#include "calls/service_registry.h"
#include "services/window/window_system.h"

namespace korvane::services::window {

namespace {

using json::Json;

// The window a command acts on: the `label` argument, else the caller's own.
std::string target_label(Invocation const& invocation)
{
    auto const& arguments = invocation.arguments;
    // A label that is missing or not a string falls back to the caller's window instead of
    // failing.
    if (arguments.is_object() && arguments.contains("label") && arguments["label"].is_string())
        return arguments["label"].get<std::string>();
    return invocation.window_label;
}

// Success replies with the JSON text null; failure rejects with the error text.
void answer(Invocation const& invocation, Status<> const& status)
{
    if (status.is_error())
        invocation.reply(Reply::reject(status.error()));
    else
        invocation.reply(Reply::resolve("null"));
}

// Replies with the value as compact JSON text, or rejects with the error.
void answer(Invocation const& invocation, Result<Json> const& value)
{
    if (value.is_error())
        invocation.reply(Reply::reject(value.error()));
    else
        invocation.reply(Reply::resolve(json::to_compact_text(value.value())));
}

// Size is scaled to physical pixels while position passes through unscaled: 1280 by 720 at scale 2
// reports 2560 by 1440.
Json to_json(Monitor const& monitor)
{
    return {
        { "name", monitor.name },
        { "size", { { "width", monitor.width * monitor.scale_factor }, { "height", monitor.height * monitor.scale_factor } } },
        { "position", { { "x", monitor.x }, { "y", monitor.y } } },
        { "scaleFactor", monitor.scale_factor },
    };
}

// A missing monitor becomes JSON null.
Json to_json(std::optional<Monitor> const& monitor) { return monitor ? to_json(*monitor) : Json(nullptr); }

using Action = Status<> (WindowSystem::*)(std::string const&);
using Query = Json (*)(WindowState const&);

void register_all(std::shared_ptr<WindowSystem> const& system)
{
    // Binds a WindowSystem member function to a command name; the registered lambda holds its own
    // copy of the shared pointer, so the system outlives this function.
    auto action = [&](char const* name, Action member) {
        register_command(std::string("plugin:window|") + name, [system, member](Invocation invocation) {
            // Calls the member through the pointer-to-member on the target window's label.
            answer(invocation, ((*system).*member)(target_label(invocation)));
        });
    };
    action("show", &WindowSystem::show);
    action("set_focus", &WindowSystem::set_focus);
    action("minimize", &WindowSystem::minimize);
    action("maximize", &WindowSystem::maximize);
    action("unmaximize", &WindowSystem::unmaximize);
    action("internal_toggle_maximize", &WindowSystem::internal_toggle_maximize);
    action("close", &WindowSystem::close);
    action("start_dragging", &WindowSystem::start_dragging);

    register_command("plugin:window|set_title", [system](Invocation invocation) {
        // A missing value becomes a null Json, so the string check below rejects it.
        auto const& value = invocation.arguments.is_object() && invocation.arguments.contains("value") ? invocation.arguments["value"] : Json();
        if (!value.is_string()) {
            invocation.reply(Reply::reject("invalid args `value` for command `set_title`: missing or not a string"));
            return;
        }
        answer(invocation, system->set_title(target_label(invocation), value.get<std::string>()));
    });
    register_command("plugin:window|is_maximized", [system](Invocation invocation) {
        // Uses the system's own maximized query rather than the state snapshot the other checks
        // read.
        auto maximized = system->is_maximized(target_label(invocation));
        answer(invocation, maximized.is_error() ? Result<Json>(Err { maximized.release_error() }) : Result<Json>(Json(maximized.value())));
    });

    // Each query fetches the whole state of the target window and converts one field; an unknown
    // window rejects with the system's error.
    auto query = [&](char const* name, Query read) {
        register_command(std::string("plugin:window|") + name, [system, read](Invocation invocation) {
            auto state = system->state(target_label(invocation));
            answer(invocation, state.is_error() ? Result<Json>(Err { state.release_error() }) : Result<Json>(read(state.value())));
        });
    };
    query("is_visible", [](WindowState const& s) { return Json(s.visible); });
    query("is_focused", [](WindowState const& s) { return Json(s.focused); });
    query("is_minimized", [](WindowState const& s) { return Json(s.minimized); });
    query("is_fullscreen", [](WindowState const& s) { return Json(s.fullscreen); });
    query("is_decorated", [](WindowState const& s) { return Json(s.decorated); });
    query("is_resizable", [](WindowState const& s) { return Json(s.resizable); });
    query("is_maximizable", [](WindowState const& s) { return Json(s.maximizable); });
    query("is_minimizable", [](WindowState const& s) { return Json(s.minimizable); });
    query("is_closable", [](WindowState const& s) { return Json(s.closable); });
    query("is_enabled", [](WindowState const& s) { return Json(s.enabled); });
    query("is_always_on_top", [](WindowState const& s) { return Json(s.always_on_top); });
    query("title", [](WindowState const& s) { return Json(s.title); });
    query("theme", [](WindowState const& s) { return Json(s.theme); });
    query("scale_factor", [](WindowState const& s) { return Json(s.scale_factor); });
    // Sizes and positions in physical pixels, as a window manager counts them.
    auto size = [](WindowState const& s) { return Json { { "width", s.width * s.scale_factor }, { "height", s.height * s.scale_factor } }; };
    // A logical position of 100, 50 at scale 1.25 becomes 125, 62.5.
    auto position = [](WindowState const& s) { return Json { { "x", s.x * s.scale_factor }, { "y", s.y * s.scale_factor } }; };
    // Inner and outer size both answer with this one scaled size, and inner and outer position
    // with the scaled position.
    query("inner_size", size);
    query("outer_size", size);
    query("inner_position", position);
    query("outer_position", position);

    register_command("plugin:window|get_all_windows", [system](Invocation invocation) {
        answer(invocation, Result<Json>(Json(system->labels())));
    });
    register_command("plugin:window|available_monitors", [system](Invocation invocation) {
        Json list = Json::array();
        for (auto const& monitor : system->monitors())
            list.push_back(to_json(monitor));
        answer(invocation, Result<Json>(list));
    });
    register_command("plugin:window|primary_monitor", [system](Invocation invocation) {
        answer(invocation, Result<Json>(to_json(system->primary_monitor())));
    });
    register_command("plugin:window|current_monitor", [system](Invocation invocation) {
        answer(invocation, Result<Json>(to_json(system->current_monitor(target_label(invocation)))));
    });
    register_command("plugin:window|monitor_from_point", [system](Invocation invocation) {
        auto const& arguments = invocation.arguments;
        // Both coordinates must be JSON numbers; strings holding numbers are rejected.
        if (!arguments.is_object() || !arguments.contains("x") || !arguments.contains("y") || !arguments["x"].is_number() || !arguments["y"].is_number()) {
            invocation.reply(Reply::reject("invalid args for command `monitor_from_point`: numbers `x` and `y` are required"));
            return;
        }
        double x = arguments["x"].get<double>();
        double y = arguments["y"].get<double>();
        // Each monitor covers a half-open rectangle from its position to its position plus scaled
        // size: at x 1920 with width 1280 and scale 2 it covers 1920 up to but not including 4480.
        // The first monitor containing the point answers, and none gives null.
        for (auto const& monitor : system->monitors()) {
            auto right = monitor.x + monitor.width * monitor.scale_factor;
            auto bottom = monitor.y + monitor.height * monitor.scale_factor;
            if (x >= monitor.x && x < right && y >= monitor.y && y < bottom) {
                answer(invocation, Result<Json>(to_json(monitor)));
                return;
            }
        }
        answer(invocation, Result<Json>(Json(nullptr)));
    });
    register_command("plugin:window|cursor_position", [system](Invocation invocation) {
        auto [x, y] = system->cursor_position();
        answer(invocation, Result<Json>(Json { { "x", x }, { "y", y } }));
    });
    // Names of mobile scenes; a desktop window has none.
    for (char const* name : { "activity_name", "scene_identifier" }) {
        // name points to a string literal, so capturing the pointer keeps it valid for as long as
        // the program runs.
        register_command(std::string("plugin:window|") + name, [name](Invocation invocation) {
            invocation.reply(Reply::reject(std::string(name) + " is not available on this platform"));
        });
    }

    register_command("plugin:webview|create_webview_window", [system](Invocation invocation) {
        // Bad options are rejected before the system is asked to create anything.
        auto spec = read_webview_window_spec(invocation.arguments);
        if (spec.is_error()) {
            invocation.reply(Reply::reject(spec.error()));
            return;
        }
        answer(invocation, system->create_webview_window(spec.value()));
    });
    register_command("plugin:webview|get_all_webviews", [system](Invocation invocation) {
        Json list = Json::array();
        // Each window is reported as a webview with the same label.
        for (auto const& label : system->labels())
            list.push_back({ { "label", label }, { "windowLabel", label } });
        answer(invocation, Result<Json>(list));
    });
    register_command("plugin:webview|webview_position", [system](Invocation invocation) {
        auto state = system->state(target_label(invocation));
        // The window must exist; the webview is then reported at 0, 0 within it.
        answer(invocation, state.is_error() ? Result<Json>(Err { state.release_error() }) : Result<Json>(Json { { "x", 0 }, { "y", 0 } }));
    });
    register_command("plugin:webview|webview_size", [system](Invocation invocation) {
        auto state = system->state(target_label(invocation));
        if (state.is_error()) {
            invocation.reply(Reply::reject(state.error()));
            return;
        }
        auto const& s = state.value();
        // The same scaled size that inner_size reports.
        answer(invocation, Result<Json>(Json { { "width", s.width * s.scale_factor }, { "height", s.height * s.scale_factor } }));
    });
}

}

// Rejection text naming the page URL that a window will not show.
std::string not_own_page_text(std::string_view url)
{
    return "a window shows only this program's own pages, not " + std::string(url);
}

Result<WebviewWindowSpec> read_webview_window_spec(Json const& arguments)
{
    if (!arguments.is_object())
        return Err { std::string("invalid args for command `create_webview_window`: expected an object") };
    // Options may be nested under `options` or be the top-level object itself; an `options` value
    // that is not an object falls back to the top level.
    auto const& options = arguments.contains("options") && arguments["options"].is_object() ? arguments["options"] : arguments;
    WebviewWindowSpec spec;
    if (!options.contains("label") || !options["label"].is_string() || options["label"].get<std::string>().empty())
        return Err { std::string("invalid args for command `create_webview_window`: missing field `label`") };
    spec.label = options["label"].get<std::string>();
    // Each byte is checked, so any non-ASCII character, space or punctuation other than - / : _ is
    // rejected.
    for (auto c : spec.label) {
        bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '/' || c == ':' || c == '_';
        if (!allowed)
            return Err { "invalid window label " + spec.label + ": use letters, digits and - / : _ only" };
    }
    // Absent or null keys keep the spec's default; present ones must be strings.
    auto text = [&](char const* key, std::string& field) -> Status<> {
        if (!options.contains(key) || options[key].is_null())
            return Empty {};
        if (!options[key].is_string())
            return Err { std::string("invalid args for command `create_webview_window`: `") + key + "` must be a string" };
        field = options[key].get<std::string>();
        return Empty {};
    };
    // Negative numbers are rejected and zero is allowed; the double is assigned to whatever
    // numeric type the field has.
    auto number = [&](char const* key, auto& field) -> Status<> {
        if (!options.contains(key) || options[key].is_null())
            return Empty {};
        if (!options[key].is_number() || options[key].get<double>() < 0)
            return Err { std::string("invalid args for command `create_webview_window`: `") + key + "` must be a non-negative number" };
        field = options[key].get<double>();
        return Empty {};
    };
    // Only JSON booleans are accepted, so 0 and 1 are rejected.
    auto flag = [&](char const* key, bool& field) -> Status<> {
        if (!options.contains(key) || options[key].is_null())
            return Empty {};
        if (!options[key].is_boolean())
            return Err { std::string("invalid args for command `create_webview_window`: `") + key + "` must be a boolean" };
        field = options[key].get<bool>();
        return Empty {};
    };
    // Keys are read in this order, and the first invalid one decides the error.
    TRY(text("url", spec.url));
    TRY(text("title", spec.title));
    TRY(number("width", spec.width));
    TRY(number("height", spec.height));
    TRY(number("minWidth", spec.min_width));
    TRY(number("minHeight", spec.min_height));
    TRY(flag("decorations", spec.decorations));
    TRY(flag("center", spec.center));
    TRY(flag("focus", spec.focus));
    TRY(flag("visible", spec.visible));
    TRY(flag("resizable", spec.resizable));
    return spec;
}

void register_window_service(std::shared_ptr<WindowSystem> system)
{
    // Registers every window and webview command against the given system.
    register_all(system);
}

}
