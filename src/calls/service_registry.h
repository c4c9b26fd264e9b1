#pragma once

#include "calls/invocation.h"

#include <functional>
#include <string>
#include <string_view>

namespace korvane::services {

// A host-service command ("plugin:sql|load", "plugin:fs|read_file", …).
// It takes the invocation over and answers its reply channel exactly once,
// on any thread; slow work must leave the calling (main) thread.
using ServiceCommand = std::function<void(Invocation)>;

void register_command(std::string key, ServiceCommand command);
ServiceCommand const* find_command(std::string_view key);

}
