#pragma once

#include "support/json/json.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::json {

// The most levels of arrays and objects one member of a message may hold
// (`[]` is one level, `[[]]` two). Copying, comparing and printing a tree
// recurse once per level, so a deeper tree could exhaust the stack of
// whichever thread touched it.
inline constexpr std::size_t max_nesting_depth = 512;

// "nesting deeper than 512 levels", the detail of every refusal for depth.
std::string too_deep_text();

// A message sent to the host (a command call, queued dialog answers): one
// JSON object whose members the host reads by name.
struct Message {
    // The object without the members left out for depth; discarded when the
    // text is not a JSON object.
    Json members;
    // The names of the members nesting deeper than max_nesting_depth, in the
    // order they came. Nothing below the bound of such a member was built.
    std::vector<std::string> too_deep;
};

// Parses without throwing. Every entry point for messages from a page or a
// test parses with this, so no tree deeper than the bound is ever built.
Message parse_message(std::string_view text);

}
