#pragma once

#include "support/json/json.h"

#include <string>
#include <string_view>

namespace korvane::host::desktop {

// The scheme our pages are served from: korvane://localhost/…
inline constexpr char const* page_scheme = "korvane";
inline constexpr char const* page_host = "localhost";
// The isolated script world that alone sees the message handler, and the
// handler's name inside it.
inline constexpr char const* bridge_world = "korvane-bridge";
inline constexpr char const* bridge_handler = "korvane";
inline constexpr char const* startup_trace_handler = "korvaneStartup";

// The page-side hook, run in the page's own world at document start in the
// top frame: window.__KORVANE_BRIDGE__ { windowLabel, invoke, listen } and
// window.__KORVANE_DESKTOP__. guardClose(mayClose) lets the page keep its
// window open when the user does not agree to close it.
std::string page_bridge_script(std::string_view window_label);

// The body of an async function run in the page's world before its window
// closes: true when it may close (no guard, or the guard agrees).
std::string_view may_close_call();

// Runs in the bridge world of the top frame only: carries calls between the
// page's world and the message handler. Frames never get it, so a framed
// document cannot reach the handler.
std::string_view isolated_bridge_script();

// Runs in the bridge world of the top frame: counts the key events and
// pointer buttons the page receives; window.__korvaneInputSeen() answers
// both counts.
std::string_view input_count_script();

// Opens web links clicked with target _blank or Ctrl/Shift in the default
// application instead of following them (through plugin:opener|open_url).
std::string_view link_opener_script();

// Reports the removal of the start-up splash (#app-splash) once, as
// "splash-dismissed", and before it the page's own marks as "<what> <ms since
// navigation start>" (scripts evaluated, interface rendered, paint timings);
// used only when start-up tracing is asked for.
std::string_view startup_trace_script();

// Hands one host event to the page's listeners.
std::string event_delivery_script(std::string_view window_label, std::string_view event, json::Json const& payload);

// Whether a page address is the host's own origin, korvane://localhost
// (any path), with nothing else in its authority.
bool is_local_page_uri(std::string_view uri);

}
