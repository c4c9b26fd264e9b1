#pragma once

#include "support/json/json.h"

#include <optional>

// The test transport's stand-in for the user at native dialogs: answers
// queued by POST /ipc/test/dialog, taken in order by the dialog service.
namespace korvane::host::dialog_answers {

// Appends each element of `answers` (a JSON array) to the queue: a path, a
// list of paths or null for open and save; true or false for message, ask and
// confirm.
void push_answers(json::Json const& answers);

// The next queued answer; nothing when the queue is empty, which the dialog
// answers as cancelled. Callable from any thread.
std::optional<json::Json> next_answer();

void clear();

// True in `korvane --serve`: dialogs take their answers from the queue and
// never show a window. Set once at start-up, before services register.
void set_headless(bool headless);
bool is_headless();

}
