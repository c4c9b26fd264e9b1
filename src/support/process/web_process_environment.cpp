/*
 * Tracks which environment variables were set for WebKit's child processes, so a launcher can
 * strip them. setenv and the name list change together under one mutex.
 */
#include "support/process/web_process_environment.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

namespace korvane::process {

namespace {

std::mutex names_mutex;
std::vector<std::string> names;

}

void set_for_web_processes(std::string const& name, std::string const& value)
{
    std::lock_guard lock(names_mutex);
    setenv(name.c_str(), value.c_str(), 1);
    // Setting a name twice updates its value but lists the name only once.
    if (std::find(names.begin(), names.end(), name) == names.end())
        names.push_back(name);
}

std::vector<std::string> web_process_only_variables()
{
    std::lock_guard lock(names_mutex);
    return names;
}

}
