#pragma once

#include "services/dialog/dialog_requests.h"
#include "support/result.h"

#include <functional>
#include <optional>
#include <string>

namespace korvane::services::dialog {

// Whoever puts the dialogs in front of the user: the desktop host's GTK
// dialogs, or the test transport's queue of answers. Each is handed a
// request the service has read and checked, and answers `done` exactly
// once, on any thread: with what the user chose (a cancelled dialog picks
// nothing, or answers false), or with the text the call is rejected with.
class DialogFrontEnd {
public:
    template<typename Answer>
    using Done = std::function<void(Result<Answer>)>;

    virtual ~DialogFrontEnd() = default;

    // Each shows its dialog over the window of `window_label`.
    virtual void show_open(std::string const& window_label, OpenRequest const& request, Done<PickedPaths> done) = 0;
    virtual void show_save(std::string const& window_label, SaveRequest const& request, Done<std::optional<std::string>> done) = 0;
    // True when the user chose the OK (or Yes) button.
    virtual void show_message(std::string const& window_label, MessageRequest const& request, Done<bool> done) = 0;
};

}
