#pragma once

#include "support/json/json.h"

#include <functional>
#include <string>

namespace korvane::services {

// An event from the host to the pages: window events, file-watch events,
// events emitted by a page. An empty window label means every window.
struct HostEvent {
    std::string window_label;
    std::string event;
    json::Json payload;
};

using EventSink = std::function<void(HostEvent)>;

// The host installs its delivery (the web-view bridge, or the test
// transport's event stream). Several sinks may be installed.
void add_event_sink(EventSink sink);

// Callable from any thread.
void emit_event(HostEvent event);

}
