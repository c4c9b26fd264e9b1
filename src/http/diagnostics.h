#pragma once

#include <string>
#include <string_view>

namespace korvane::http {

// The URL text as typed, with the password of its user information replaced
// by "***", so a log line never carries it. Works on the raw text (the way
// the URL parser splits an authority) because the line shows what was typed.
std::string redact_password(std::string_view url);

}
