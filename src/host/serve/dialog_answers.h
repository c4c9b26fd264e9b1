#pragma once

#include "services/dialog/dialog_front_end.h"
#include "support/json/json.h"

#include <deque>
#include <mutex>

namespace korvane::host::serve {

// The test transport's stand-in for the user at native dialogs: answers
// queued by POST /ipc/test/dialog, taken in order by the dialogs. With the
// queue empty a dialog answers as cancelled. Callable from any thread.
class DialogAnswers final : public services::dialog::DialogFrontEnd {
public:
    // Appends each element of `answers` (a JSON array) to the queue: a path, a
    // list of paths or null for open and save; true or false for message, ask and
    // confirm.
    void push_answers(json::Json answers);

    void show_open(std::string const& window_label, services::dialog::OpenRequest const& request, Done<services::dialog::PickedPaths> done) override;
    void show_save(std::string const& window_label, services::dialog::SaveRequest const& request, Done<std::optional<std::string>> done) override;
    void show_message(std::string const& window_label, services::dialog::MessageRequest const& request, Done<bool> done) override;

private:
    // The next queued answer; null when the queue is empty.
    json::Json next_answer();

    std::mutex m_mutex;
    std::deque<json::Json> m_queue;
};

}
