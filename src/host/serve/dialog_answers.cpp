#include "host/serve/dialog_answers.h"

namespace korvane::host::serve {

namespace {

using json::Json;
using services::dialog::PickedPaths;
using services::dialog::Selection;

// What the test queued for an open or save dialog, as picked paths: null,
// one path, or a list of paths (at most one unless `selection` is Many).
// Anything else, or a path that is not absolute, is a fault of the test
// that queued it.
Result<PickedPaths> read_queued_paths(Json const& answer, Selection selection)
{
    PickedPaths paths;
    if (answer.is_string()) {
        paths.push_back(answer.get<std::string>());
    } else if (answer.is_array()) {
        for (auto const& item : answer) {
            if (!item.is_string())
                return Err { "the queued dialog answer " + json::to_compact_text(answer) + " is not a path, a list of paths or null" };
            paths.push_back(item.get<std::string>());
        }
    } else if (!answer.is_null()) {
        return Err { "the queued dialog answer " + json::to_compact_text(answer) + " is not a path, a list of paths or null" };
    }
    if (selection == Selection::One && paths.size() > 1)
        return Err { "the queued dialog answer " + json::to_compact_text(answer) + " picks several paths in a dialog that allows one" };
    for (auto const& path : paths) {
        // A native dialog only ever answers absolute paths; anything else
        // would widen the scope relative to who knows what.
        if (!path.starts_with('/') || path.find('\0') != std::string::npos)
            return Err { "the queued dialog answer " + json::to_compact_text(Json(path)) + " is not an absolute path" };
    }
    return paths;
}

// true or false, for message, ask and confirm.
Result<bool> read_queued_choice(Json const& answer)
{
    if (!answer.is_boolean())
        return Err { "the queued dialog answer " + json::to_compact_text(answer) + " is not true or false" };
    return answer.get<bool>();
}

}

void DialogAnswers::push_answers(Json answers)
{
    std::lock_guard lock(m_mutex);
    if (!answers.is_array())
        return;
    for (auto& answer : answers)
        m_queue.push_back(std::move(answer));
}

Json DialogAnswers::next_answer()
{
    std::lock_guard lock(m_mutex);
    if (m_queue.empty())
        return Json();
    auto answer = std::move(m_queue.front());
    m_queue.pop_front();
    return answer;
}

void DialogAnswers::show_open(std::string const&, services::dialog::OpenRequest const& request, Done<PickedPaths> done)
{
    done(read_queued_paths(next_answer(), request.selection));
}

void DialogAnswers::show_save(std::string const&, services::dialog::SaveRequest const&, Done<std::optional<std::string>> done)
{
    auto picked = read_queued_paths(next_answer(), Selection::One);
    if (picked.is_error())
        done(Err { picked.release_error() });
    else
        done(picked.value().empty() ? std::optional<std::string> {} : std::optional<std::string> { picked.value().front() });
}

void DialogAnswers::show_message(std::string const&, services::dialog::MessageRequest const&, Done<bool> done)
{
    auto queued = next_answer();
    if (queued.is_null()) {
        done(false);
        return;
    }
    done(read_queued_choice(queued));
}

}
