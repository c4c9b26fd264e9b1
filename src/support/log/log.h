#pragma once

#include <string_view>

// The host's lines on standard error. Each is written with one write(2), so
// lines of concurrent threads never interleave within a line, and nothing is
// buffered that a crash or _exit could lose.
namespace korvane::log {

// "[korvane-<subsystem>] <text>", for example "[korvane-http] GET …".
void line(std::string_view subsystem, std::string_view text);

// The text as it is, for the start-up failure lines whose wording is fixed.
void plain(std::string_view text);

}
