#pragma once

// GTK's file choosers and message boxes, as free functions over a parent
// window; DesktopDialogs puts them behind the dialog service's front end.

#include "services/dialog/dialog_requests.h"

#include <functional>
#include <gtk/gtk.h>
#include <optional>
#include <string>

namespace korvane::host::desktop::gtk_dialogs {

// The desktop host tags each of its windows with its label under this key.
inline constexpr char const* window_label_key = "korvane-label";

// The window of that label (the focused one when several claim it), or null.
GtkWindow* window_of_label(std::string const& label);

// Each shows its dialog over `parent` (may be null) and returns at once;
// `done` runs on the main thread when the user closes it. Call on the main
// thread.
void show_open(GtkWindow* parent, services::dialog::OpenRequest const& request, std::function<void(services::dialog::PickedPaths)> done);
void show_save(GtkWindow* parent, services::dialog::SaveRequest const& request, std::function<void(std::optional<std::string>)> done);
// `done` gets true when the user chose the OK (or Yes) button.
void show_message(GtkWindow* parent, services::dialog::MessageRequest const& request, std::function<void(bool)> done);

}
