#pragma once

#include <string>
#include <vector>

namespace korvane::process {

// Sets a variable in the host's environment for the child processes WebKit
// starts, which inherit it; programs the host opens for the user (a browser,
// a folder) are started without it.
void set_for_web_processes(std::string const& name, std::string const& value);

// The names set that way, for a launcher to take out of its child's environment.
std::vector<std::string> web_process_only_variables();

}
