#pragma once

#include "services/dialog/dialog_front_end.h"

namespace korvane::host::desktop {

// The dialog service's front end in the desktop host: shows GTK's dialogs
// over the calling window, on the thread of GTK's main loop. Fails the call
// when GTK is not running, since nobody would answer it.
class DesktopDialogs final : public services::dialog::DialogFrontEnd {
public:
    void show_open(std::string const& window_label, services::dialog::OpenRequest const& request, Done<services::dialog::PickedPaths> done) override;
    void show_save(std::string const& window_label, services::dialog::SaveRequest const& request, Done<std::optional<std::string>> done) override;
    void show_message(std::string const& window_label, services::dialog::MessageRequest const& request, Done<bool> done) override;
};

}
