#pragma once

#include <string_view>

namespace korvane::services::event {

// `plugin:event|listen` {"event","target"?} answers a listener id;
// `unlisten` {"event","eventId"}; `emit` {"event","payload"?} sends the event
// to every window; `emit_to` {"target": label or {"label"}, "event",
// "payload"?} to one window. Emitted events go out through
// services::emit_event.
void register_event_service();

// Whether a page in window `window_label` listens for `event`; the desktop
// bridge delivers only what a page listens for.
bool has_listener(std::string_view window_label, std::string_view event);

// An event name holds letters, digits and - / : _ only.
bool is_valid_event_name(std::string_view name);

}
