#pragma once

#include <string_view>

// The host's lines on standard error. Each is written with one write(2), so
// lines of concurrent threads never interleave within a line, and nothing is
// buffered that a crash or _exit could lose. Control characters in the text
// are written as escapes ("\x0A", "\u009B"), so every call makes exactly
// one line and no text can forge another.
namespace korvane::log {

// "[korvane-<subsystem>] <text>", for example "[korvane-http] GET …".
void line(std::string_view subsystem, std::string_view text);

// The text without a prefix, for the start-up failure lines whose wording is fixed.
void plain(std::string_view text);

}
