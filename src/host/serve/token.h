#pragma once

#include "support/result.h"

#include <string>
#include <string_view>

// The secret of one run of the test transport: every call but the assets
// must carry it.
namespace korvane::host::serve {

// 32 bytes from the kernel's CSPRNG, as 64 hexadecimal digits.
Result<std::string> make_token();

// Compares without stopping at the first difference, so the time an answer
// takes tells nothing about how much of a guessed token was right.
bool equal_in_constant_time(std::string_view a, std::string_view b);

}
