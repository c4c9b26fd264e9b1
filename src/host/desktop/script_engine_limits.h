#pragma once

#include <string>

namespace korvane::host::desktop {

// JavaScriptCore's top tier spends hundreds of milliseconds on a function of
// many thousand bytecodes, such as the interface framework's render and
// commit dispatchers, and does so in the middle of typing once they are hot.
// This leaves such functions to the optimising tier below it; every smaller
// hot function still reaches the top. A limit set from outside is kept.
// Call before WebKit starts its first process, which inherits it.
void limit_top_tier_to_smaller_functions();

// The limit WebKit's processes get, set from outside or ours: a bytecode
// cost, for the start-up trace.
std::string top_tier_limit();

}
