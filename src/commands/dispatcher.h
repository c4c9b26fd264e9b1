#pragma once

#include "calls/invocation.h"

namespace korvane {

enum class Handled {
    Yes,
    No,
};

// Routes a non-service command to its handler. On Handled::Yes the reply
// channel has been answered or handed to a task that will answer it (on the
// calling thread when the invocation says its caller waits); on
// Handled::No the caller rejects with "Command <name> not found". A call
// whose arguments were refused is answered with the invalid-args text.
Handled invoke_handler(Invocation invocation);

std::string command_not_found_text(std::string_view command);

// The text of a rejection for an argument that could not be read, as
// "invalid args `payload` for command `execute_request`: <detail>".
std::string invalid_args_text(std::string_view command, std::string_view key, std::string_view detail);

}
